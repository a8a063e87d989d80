/*
 * Shows a non-native Qt file dialog for an ST_FILE_DIALOG request and writes the user's choice
 * back into that request. CreateQtFileDialog maps the request's OFN flags, title, filters, default
 * extension and start folder onto the dialog. ShowQtFileDialog runs the dialog modally and returns
 * IDOK or IDCANCEL. The installed handler makes sure this always happens on the application's
 * thread, and makes a caller on any other thread wait for the answer.
 */
#include "platform/ui/QtFileDialog.h"

#include "WndHook.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QPointer>
#include <QThread>

// Each parsed filter becomes "Name (pat1 pat2)". For example, the name "Backup Files (*.apa)" with
// the pattern *.apa gives "Backup Files (*.apa)", not a doubled bracket.
QStringList QtNameFilters(const CString& strFilter)
{
    QStringList out;
    for (const ST_FILE_FILTER& f : ParseFileFilter(strFilter)) {
        QStringList patterns;
        for (const CString& p : f.patterns)
            patterns << ToQString(p);
        // Qt reads the patterns from the last brackets of the name: a name that
        // shows them already ("Backup Files (*.apa)") loses its own first.
        QString name = ToQString(f.strName).trimmed();
        // Removes only a final bracket group that holds no brackets of its own, along with the
        // blanks before it.
        name.remove(QRegularExpression(QStringLiteral("\\s*\\([^()]*\\)$")));
        out << QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' ')));
    }
    return out;
}

QFileDialog* CreateQtFileDialog(const ST_FILE_DIALOG& request, QWidget* pParent)
{
    auto* pDialog = new QFileDialog(pParent);
    pDialog->setOption(QFileDialog::DontUseNativeDialog, true);
    const bool bOpen = request.bOpenFileDialog != FALSE;
    pDialog->setAcceptMode(bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // A multi-select open dialog gives ExistingFiles, and an open dialog with OFN_FILEMUSTEXIST
    // gives ExistingFile. Every other case gives AnyFile, including an open dialog without either
    // flag.
    pDialog->setFileMode(bOpen && (request.dwFlags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles
                         : bOpen && (request.dwFlags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                                          : QFileDialog::AnyFile);
    pDialog->setOption(QFileDialog::DontConfirmOverwrite, !(request.dwFlags & OFN_OVERWRITEPROMPT));
    pDialog->setOption(QFileDialog::ReadOnly, false);
    pDialog->setWindowTitle(request.strTitle.IsEmpty() ? (bOpen ? QStringLiteral("Open") : QStringLiteral("Save As"))
                                                       : ToQString(request.strTitle));
    QStringList filters = QtNameFilters(request.strFilter);
    if (!filters.isEmpty())
        pDialog->setNameFilters(filters);
    if (!request.strDefExt.IsEmpty())
        pDialog->setDefaultSuffix(ToQString(request.strDefExt));
    if (!request.strInitialDir.IsEmpty())
        pDialog->setDirectory(ToQString(request.strInitialDir));
    if (!request.strFileName.IsEmpty()) {
        QFileInfo info(ToQString(request.strFileName));
        // A directory part of the file name sets the start folder only when the request names no
        // initial directory. Either way, only the bare name is preselected.
        if (info.path() != QStringLiteral(".") && request.strInitialDir.IsEmpty())
            pDialog->setDirectory(info.path());
        pDialog->selectFile(info.fileName());
    }
    return pDialog;
}

namespace {
int ShowQtFileDialog(ST_FILE_DIALOG& request)
{
    // Over a shown window only: one on its way out would take the dialog with it when it goes.
    QPointer<QFileDialog> pDialog = CreateQtFileDialog(request, ShownActiveWindow());
    int nAnswer = IDCANCEL;
    // exec runs a nested event loop that can delete the dialog, for example through its parent.
    // The QPointer then reads null, and the function answers IDCANCEL without touching the dialog.
    const int nResult = pDialog->exec();
    if (!pDialog)
        return IDCANCEL;
    if (nResult == QDialog::Accepted && !pDialog->selectedFiles().isEmpty()) {
        // strFileName always receives the first selection. fileNames is cleared on every accept
        // but is filled only for a multi-select dialog.
        request.strFileName = FromQString(pDialog->selectedFiles().first());
        request.fileNames.clear();
        if (request.dwFlags & OFN_ALLOWMULTISELECT)
            for (const QString& strFile : pDialog->selectedFiles())
                request.fileNames.push_back(FromQString(strFile));
        nAnswer = IDOK;
    }
    delete pDialog.data();
    return nAnswer;
}
}

void InstallQtFileDialogHandler()
{
    SetFileDialogHandler([](ST_FILE_DIALOG& request) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return int(IDCANCEL);
        if (QThread::currentThread() == app->thread())
            return ShowQtFileDialog(request);
        // Other threads wait for the dialog on the user-interface thread.
        int nAnswer = IDCANCEL;
        // The captured request and nAnswer remain valid because the blocking connection holds the
        // caller until the dialog closes.
        QMetaObject::invokeMethod(
            app, [&] { GuardedCall("file dialog", [&] { nAnswer = ShowQtFileDialog(request); }); },
            Qt::BlockingQueuedConnection);
        return nAnswer;
    });
}
