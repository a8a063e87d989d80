// The library's wait box as a start shows it, in both languages: its two texts, set as the load goes,
// show whole for every description file the installation and the end-to-end run put in the library.
#include "PagesTestSupport.h"

#include "pages/DevicePageDialogs.h"

#include "edscore/UserResource.h"
#include "user/UserRuleLoadEds.h"

#include "platform/Format.h"
#include "platform/Resource.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Wnd.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class WaitBoxTextsTest : public CPagesTest
{
};

// The description files' names, as the catalogue lists them.
std::vector<std::string> LibraryFileNames()
{
    std::vector<std::string> names;
    const std::filesystem::path source(TARVIC_SOURCE_DIR);
    for (const std::filesystem::path& folder : {source / "data" / "eds", source / "scripts" / "e2e" / "devices"})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                names.push_back(entry.path().filename().string());
    return names;
}

QWidget* ShownWaitBox()
{
    for (QWidget* pWindow : QApplication::topLevelWidgets()) {
        if (!pWindow->isVisible())
            continue;
        for (QWidget* pChild : pWindow->findChildren<QWidget*>())
            if (CWnd::FromHandle(pChild)->GetDlgCtrlID() == CWaitLoadDlg::IDC_TITLE)
                return pWindow;
    }
    return nullptr;
}

TEST_F(WaitBoxTextsTest, EveryTextShowsWholeInBothLanguages)
{
    const std::vector<std::string> names = LibraryFileNames();
    ASSERT_GE(names.size(), 10u);
    const EN_LANGUAGE enPrevious = GetResourceLanguage();
    InstallWaitLoadDlg();
    const ST_LIBRARY_WAIT seam = SetLibraryWait({});
    SetLibraryWait(seam);
    for (const EN_LANGUAGE enLanguage : {LANGUAGE_ENGLISH, LANGUAGE_FRENCH}) {
        const char* pszLanguage = enLanguage == LANGUAGE_FRENCH ? "fr" : "en";
        SetResourceLanguage(enLanguage);
        seam.show(LoadUserString(IDS_LIB_WAIT_TITLE), LoadUserString(IDS_LIB_WAIT_TEXT));
        QWidget* pBox = ShownWaitBox();
        ASSERT_NE(pBox, nullptr);
        std::string strCut;
        for (const std::string& strName : names) {
            seam.step(CheckedFormat(LoadUserString(IDS_LIB_WAIT_NODE), CString(strName.c_str())));
            for (const std::string& str : CutTexts(pBox))
                strCut += "\n  " + str;
        }
        Shot(pBox, (std::string("wait-box-") + pszLanguage).c_str());
        seam.hide();
        EXPECT_EQ(strCut, "") << pszLanguage;
    }
    SetLibraryWait({});
    SetResourceLanguage(enPrevious);
}

// The first messages the box lets run (a paint, a click kept for the window it greys) find it whole:
// both its texts are there from its first drawing.
TEST_F(WaitBoxTextsTest, TheBoxHasItsTextsWhenItFirstLetsMessagesRun)
{
    InstallWaitLoadDlg();
    const ST_LIBRARY_WAIT seam = SetLibraryWait({});
    SetLibraryWait(seam);
    std::vector<std::string> seen;
    QTimer::singleShot(0, [&seen] {
        if (QWidget* pBox = ShownWaitBox()) {
            for (const int nId : {CWaitLoadDlg::IDC_TITLE, CWaitLoadDlg::IDC_LINE}) {
                CString str;
                CWnd::FromHandle(pBox)->GetDlgItemText(nId, str);
                seen.push_back(str.GetString());
            }
        }
    });
    seam.show(LoadUserString(IDS_LIB_WAIT_TITLE), LoadUserString(IDS_LIB_WAIT_TEXT));
    seam.hide();
    SetLibraryWait({});
    const std::vector<std::string> expected = {LoadUserString(IDS_LIB_WAIT_TEXT).GetString(),
                                               LoadUserString(IDS_LIB_WAIT_TITLE).GetString()};
    EXPECT_EQ(seen, expected);
}

} // namespace
