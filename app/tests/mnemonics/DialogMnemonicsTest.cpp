// Alt+key in the program's windows and the Configuration Manager's, in both languages: no two controls
// of one window (a sheet's page with the sheet's buttons) share a mnemonic. The program registers its
// templates once a process in its language, so each language is checked in a process of its own.
#include "tarvic/DialogMnemonics.h"

#include "AboutDlg.h"
#include "FrameResources.h"
#include "ItemDialogResources.h"
#include "OutputConfigDlg.h"
#include "SelvaneTemplates.h"
#include "WorkspaceResources.h"

#include "platform/Resource.h"
#include "platform/ui/DialogTemplate.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <map>
#include <vector>

#include <unistd.h>

bool LoadSelvaneTemplates(EN_LANGUAGE enLanguage)
{
    for (const char* pszName : {"Selvane.json", "Selvane_fr.json"}) {
        if (enLanguage != LANGUAGE_FRENCH && CString(pszName) == "Selvane_fr.json")
            continue;
        QFile file(QString::fromUtf8(TARVIC_SOURCE_DIR "/configmanager/resources/") + QString::fromUtf8(pszName));
        CString strError;
        if (!file.open(QIODevice::ReadOnly) ||
            !CDialogTemplates::LoadJson(AfxGetThisInstance(), file.readAll(), &strError)) {
            std::fprintf(stderr, "%s not loaded: %s\n", pszName, strError.GetString());
            return false;
        }
    }
    return true;
}

namespace {

using tarvic::ST_WINDOW_TEXT;

// The item sheets: the declaration sheet shows its page (102) over OK, Cancel and Help; the properties
// sheet the item's page with Previous and Next too.
std::map<CString, std::vector<ST_WINDOW_TEXT>> RowsOf(const ST_DLG_TEMPLATE& tpl)
{
    if (tpl.nID == 102) {
        return {{"the items declaration sheet", {{"OK", "OK"},
                                                 {"Cancel", LoadItemDialogString(IDS_SHEET_CANCEL)},
                                                 {"Help", LoadItemDialogString(IDS_HELP_BUTTON)}}}};
    }
    return {{"the item properties sheet", {{"OK", LoadItemDialogString(IDS_SHEET_OK)},
                                           {"Cancel", LoadItemDialogString(IDS_SHEET_CANCEL)},
                                           {"Help", LoadItemDialogString(IDS_SHEET_HELP)},
                                           {"Previous", LoadItemDialogString(IDS_SHEET_PREVIOUS)},
                                           {"Next", LoadItemDialogString(IDS_SHEET_NEXT)}}}};
}

// In the child process: every template of the language, and the clashes written to standard error;
// the exit code says whether there were any.
[[noreturn]] void CheckLanguage(EN_LANGUAGE enLanguage)
{
    // The program's resources ask for its font.
    int argc = 1;
    char szName[] = "app_mnemonic_tests";
    char* argv[] = {szName, nullptr};
    QApplication app(argc, argv);
    SetResourceLanguage(enLanguage);
    CDialogTemplates::Clear();
    LoadFrameResources();
    LoadWorkspaceResources();
    LoadItemDialogTemplates();
    CAboutDlg about;
    COutputConfigDlg output;
    const bool bSelvane = LoadSelvaneTemplates(enLanguage);
    const size_t nTemplates = tarvic::RegisteredTemplates().size();
    const std::vector<CString> clashes = tarvic::RegisteredTemplateClashes(RowsOf);
    for (const CString& strClash : clashes)
        std::fprintf(stderr, "%s\n", strClash.GetString());
    std::fprintf(stderr, "%zu templates\n", nTemplates);
    std::fflush(stderr);
    ::_exit(bSelvane && clashes.empty() && nTemplates >= 10 ? 0 : 1);
}

} // namespace

TEST(AppDialogMnemonics, NoTwoControlsOfAWindowShareAKeyInEnglish)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CheckLanguage(LANGUAGE_ENGLISH), ::testing::ExitedWithCode(0), "templates");
}

TEST(AppDialogMnemonics, NoTwoControlsOfAWindowShareAKeyInFrench)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CheckLanguage(LANGUAGE_FRENCH), ::testing::ExitedWithCode(0), "templates");
}
