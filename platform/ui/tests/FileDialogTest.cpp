// The file-dialog service: the scripted handler, the filter text and the Qt face.
#include "UiTestSupport.h"

#include "platform/FileDialog.h"
#include "platform/ui/QtFileDialog.h"

#include <QFileDialog>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(FileDialogTest, WithoutAHandlerNothingIsChosen)
{
    FileDialogHandler old = SetFileDialogHandler(FileDialogHandler());
    CFileDialog dlg(TRUE);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.GetPathName().str(), "");
    SetFileDialogHandler(old);
}

TEST(FileDialogTest, TheHandlerSeesTheRequestAndItsAnswerIsThePath)
{
    ST_FILE_DIALOG seen;
    // The lambda captures seen by reference and copies the request as CFileDialog filled it. It
    // then writes the chosen path into strFileName and returns IDOK, which DoModal reports as the
    // chosen path.
    FileDialogHandler old = SetFileDialogHandler([&](ST_FILE_DIALOG& r) {
        seen = r;
        r.strFileName = "/tmp/dir/CONF2.apa";
        return int(IDOK);
    });
    // A save dialog (FALSE) with default extension "apa", an initial name, the flags and a filter
    // written as name|patterns pairs ending in "||".
    CFileDialog dlg(FALSE, "apa", "CONF2.apa", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "Backup Files (*.apa)|*.apa||");
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(seen.bOpenFileDialog);
    EXPECT_EQ(seen.strDefExt.str(), "apa");
    EXPECT_EQ(seen.strFileName.str(), "CONF2.apa");
    EXPECT_EQ(seen.dwFlags, DWORD(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT));
    // The accessors split the answered path: "/tmp/dir/CONF2.apa" gives name "CONF2.apa",
    // extension "apa" and title "CONF2", which is the name without its extension.
    EXPECT_EQ(dlg.GetPathName().str(), "/tmp/dir/CONF2.apa");
    EXPECT_EQ(dlg.GetFileName().str(), "CONF2.apa");
    EXPECT_EQ(dlg.GetFileExt().str(), "apa");
    EXPECT_EQ(dlg.GetFileTitle().str(), "CONF2");
    // IDOK without a path is no choice.
    SetFileDialogHandler([](ST_FILE_DIALOG& r) {
        // The handler answers IDOK but empties the name. DoModal turns that into IDCANCEL and the
        // path reads empty.
        r.strFileName.Empty();
        return int(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.GetPathName().str(), "");
    SetFileDialogHandler(old);
}

TEST(FileDialogTest, FilterTextsSplitIntoNamesAndPatterns)
{
    struct ST_CASE
    {
        const char* pszFilter;
        std::vector<std::pair<std::string, std::vector<std::string>>> expect;
    };
    // Filters are name|patterns pairs with patterns split on ';', and parsing stops at the first
    // "||". An empty text, or a name with no patterns, gives no entries. In "A|*.a|B||C|*.c||" the
    // "||" after B ends the list, so only A is kept.
    const ST_CASE cases[] = {
        {"Backup Files (*.apa)|*.apa||", {{"Backup Files (*.apa)", {"*.apa"}}}},
        {"EDS|*.eds;*.EDS|All|*.*||", {{"EDS", {"*.eds", "*.EDS"}}, {"All", {"*.*"}}}},
        {"", {}},
        {"Name only", {}},
        {"A|*.a|B||C|*.c||", {{"A", {"*.a"}}}},
    };
    for (const ST_CASE& c : cases) {
        std::vector<ST_FILE_FILTER> got = ParseFileFilter(c.pszFilter);
        // ASSERT ends the test on a count mismatch, so the index loop below never reads past
        // c.expect. The filter text is printed to show which case failed.
        ASSERT_EQ(got.size(), c.expect.size()) << c.pszFilter;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].strName.str(), c.expect[i].first);
            std::vector<std::string> patterns;
            for (const CString& p : got[i].patterns)
                patterns.push_back(p.str());
            EXPECT_EQ(patterns, c.expect[i].second);
        }
    }
    // A name that already ends with its patterns in parentheses stays as it is. Otherwise the
    // patterns are appended in parentheses, space-separated: "EDS" with "*.eds;*.EDS" gives "EDS
    // (*.eds *.EDS)".
    EXPECT_EQ(QtNameFilters("Backup Files (*.apa)|*.apa||"), QStringList{"Backup Files (*.apa)"});
    EXPECT_EQ(QtNameFilters("EDS|*.eds;*.EDS||"), QStringList{"EDS (*.eds *.EDS)"});
}

TEST(FileDialogTest, TheQtFaceAsksAsTheRequestSays)
{
    // A QApplication must exist before any QFileDialog is built.
    EnsureApp();
    ST_FILE_DIALOG save;
    save.bOpenFileDialog = FALSE;
    save.strFileName = "CONF2.apa";
    save.dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    // The unique_ptr owns the returned dialog and deletes it; there is no parent.
    std::unique_ptr<QFileDialog> d(CreateQtFileDialog(save, nullptr));
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_FALSE(d->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(d->windowTitle().toStdString(), "Save As");

    ST_FILE_DIALOG open;
    open.bOpenFileDialog = TRUE;
    open.dwFlags = OFN_FILEMUSTEXIST;
    open.strFilter = "Backup Files (*.apa)|*.apa||";
    open.strDefExt = "apa";
    d.reset(CreateQtFileDialog(open, nullptr));
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptOpen);
    // OFN_FILEMUSTEXIST in an open request makes the dialog accept only existing files.
    EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
    EXPECT_TRUE(d->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(d->nameFilters(), QStringList{"Backup Files (*.apa)"});
    EXPECT_EQ(d->defaultSuffix().toStdString(), "apa");
    EXPECT_EQ(d->windowTitle().toStdString(), "Open");
}

}
