/*
 * Loads the dialog and menu templates from JSON files in the Qt resources, and supplies the list
 * icon. LoadOne parses one file into the framework's template store. The base file comes first,
 * and the French file is laid over it only when the base loaded. Two paths reach here:
 * LoadSelvaneResources, which goes by the application's language, and the registered template
 * source used by the window checks, which goes by the resource language.
 */
#include "SelvaneResources.h"

#include "ConfigManagerApp.h"
#include "selvane/SysParam.h"

#include "platform/Resource.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TemplateSource.h"

#include <QFile>

#include <cstdio>

namespace {

// Icon 101: a folder holding a sheet.
const char* const kIcon[] = {
    "16 16 6 1",
    "  c None",
    ". c #7F5F00",
    "+ c #FFD75F",
    "@ c #FFF3BF",
    "# c #FFFFFF",
    "$ c #3F3F9F",
    "                ",
    "  .....         ",
    " .+++++.        ",
    " .+++++.......  ",
    " .@@@@@@@@@@@.  ",
    " .@+++##########",
    " .@++#$$$$$$$$#.",
    " .@++#########. ",
    " .@+#$$$$$$$$#. ",
    " .@+#########.. ",
    " .@#$$$$$$$$#.. ",
    " .@#########... ",
    " .+++++++++++.  ",
    " .............  ",
    "                ",
    "                ",
};

// A file that cannot be opened fails quietly; a parse error is printed to stderr with its path.
bool LoadOne(const char* pszPath)
{
    QFile file(QString::fromLatin1(pszPath));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    CString strError;
    if (!CDialogTemplates::LoadJson(AfxGetThisInstance(), file.readAll(), &strError)) {
        std::fprintf(stderr, "Selvane: %s: %s\n", pszPath, strError.GetString());
        return false;
    }
    return true;
}

// For the checks that draw every window: the dialogs in the program's language.
void RegisterSelvaneTemplates()
{
    // The French file is loaded only after the base one has loaded.
    if (LoadOne(":/selvane/Selvane.json") && GetResourceLanguage() == LANGUAGE_FRENCH)
        LoadOne(":/selvane/Selvane_fr.json");
}

TARVIC_TEMPLATE_SOURCE(&RegisterSelvaneTemplates);

}

bool LoadSelvaneResources()
{
    // The French texts come over the English ones, id for id.
    bool ok = LoadOne(":/selvane/Selvane.json");
    // A failed French load makes the whole call fail, though the English texts stay loaded.
    if (ok && GetConfigManagerApp().GetLanguage() == SYS_LANGUAGE_FRENCH)
        ok = LoadOne(":/selvane/Selvane_fr.json");
    return ok;
}

QImage SelvaneIcon()
{
    // Builds a new image from the array on each call.
    return QImage(kIcon);
}
