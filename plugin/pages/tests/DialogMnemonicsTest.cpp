// Alt+key in the plug-in's and the library's windows, in both languages: no two controls of one window
// (a sheet's page with the sheet's buttons) share a mnemonic.
#include "tarvic/DialogMnemonics.h"

#include "common/FileExistDialog.h"
#include "pages/DevicePageDialogs.h"
#include "pages/EdsWizard.h"
#include "pages/PageChassis.h"
#include "pages/PageConnection.h"
#include "pages/PageDeviceGeneral.h"
#include "pages/PageDiag.h"
#include "pages/PageEDSInfo.h"
#include "pages/PageGeneralModule.h"
#include "pages/PageOnlineAddress.h"
#include "pages/PageOnlineInfo.h"
#include "pages/PageParamOnline.h"
#include "pages/PageSimpleList.h"
#include "pages/PageSlaveGeneral.h"
#include "pages/PagesResource.h"
#include "pages/UserLinks.h"

#include "vantor/AppDialog.h"
#include "vantor/AppLnkConfigList.h"
#include "vantor/AppLnkDebug.h"
#include "vantor/AppLnkParamList.h"
#include "vantor/VantorResource.h"

#include "platform/Resource.h"
#include "platform/ui/DialogTemplate.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using tarvic::ST_WINDOW_TEXT;

// Every template of the plug-in's pages and dialogs and of the library's windows, in the language set.
void RegisterEveryTemplate()
{
    RegisterEdsWizardTemplates();
    RegisterDevicePageDialogs();
    RegisterUserLinkTemplates();
    CFileExistDialog::RegisterTemplate();
    CAppLnkConfigList::RegisterConfigTemplate();
    CAppLnkDebug::RegisterTemplates();
    CAppLnkParamList::RegisterTemplate();
    CAppDlgProgress::RegisterTemplate();
    // The pages register theirs when made.
    CPageChassis chassis(nullptr, nullptr);
    CPageConnection connection;
    CPageDeviceGeneral device(nullptr, nullptr);
    CPageDiag diag(nullptr, nullptr);
    CPageEDSInfo eds(nullptr, nullptr);
    CPageGeneralModule module(nullptr, nullptr);
    CPageOnlineAddress address(nullptr, nullptr);
    CPageOnlineInfo info(nullptr, nullptr, "");
    CPageParamOnline online(nullptr, nullptr);
    CPageSimpleList list(nullptr, nullptr, "");
    CPageSlaveGeneral slave(nullptr, nullptr);
}

std::vector<ST_WINDOW_TEXT> Row(std::initializer_list<std::pair<const char*, CString>> buttons)
{
    std::vector<ST_WINDOW_TEXT> row;
    for (const auto& [pszRole, strText] : buttons)
        row.push_back({pszRole, strText});
    return row;
}

// The sheets' button rows: the wizard shows its own pages; the device sheet and the library's sheet
// show the other pages.
std::map<CString, std::vector<ST_WINDOW_TEXT>> RowsOf(const ST_DLG_TEMPLATE& tpl)
{
    const bool bWizardPage = tpl.nID == CIntroPage::IDD || tpl.nID == CPageDirectory::IDD ||
                             tpl.nID == CPageEDSAdded::IDD || tpl.nID == CPageCompletion::IDD;
    if (bWizardPage) {
        return {{"the wizard", Row({{"Back", LoadPagesString(IDS_PAGES_WIZARD_BACK)},
                                    {"Next", LoadPagesString(IDS_PAGES_WIZARD_NEXT)},
                                    {"Finish", LoadPagesString(IDS_PAGES_WIZARD_FINISH)},
                                    {"Cancel", LoadPagesString(IDS_PAGES_BUTTON_CANCEL)},
                                    {"Help", LoadPagesString(IDS_PAGES_BUTTON_HELP)}})}};
    }
    return {{"the device sheet", Row({{"OK", LoadPagesString(IDS_PAGES_BUTTON_OK)},
                                      {"Cancel", LoadPagesString(IDS_PAGES_BUTTON_CANCEL)},
                                      {"Help", LoadPagesString(IDS_PAGES_BUTTON_HELP)},
                                      {"Previous", LoadPagesString(IDS_PAGES_BUTTON_PREVIOUS)},
                                      {"Next", LoadPagesString(IDS_PAGES_BUTTON_NEXT)}})},
            {"the library's sheet", Row({{"OK", VantorLoadString(IDS_APP_OK)},
                                         {"Cancel", VantorLoadString(IDS_APP_CANCEL)},
                                         {"Help", VantorLoadString(IDS_APP_HELP)},
                                         {"Previous", VantorLoadString(IDS_APP_PREVIOUS)},
                                         {"Next", VantorLoadString(IDS_APP_NEXT)}})}};
}

} // namespace

TEST(DialogMnemonics, NoTwoControlsOfAWindowShareAKeyInEitherLanguage)
{
    const EN_LANGUAGE enPrevious = GetResourceLanguage();
    for (const EN_LANGUAGE enLanguage : {LANGUAGE_ENGLISH, LANGUAGE_FRENCH}) {
        SetResourceLanguage(enLanguage);
        CDialogTemplates::Clear();
        RegisterEveryTemplate();
        const std::vector<ST_DLG_TEMPLATE> templates = tarvic::RegisteredTemplates();
        // The pages, the wizard's and the library's windows are all there.
        EXPECT_GE(templates.size(), 20u);
        CString strClashes;
        for (const CString& strClash : tarvic::RegisteredTemplateClashes(RowsOf))
            strClashes += strClash + "\n";
        EXPECT_TRUE(strClashes.IsEmpty()) << (enLanguage == LANGUAGE_FRENCH ? "French" : "English") << ":\n"
                                          << strClashes.GetString();
    }
    // The other tests find their templates again in their language.
    SetResourceLanguage(enPrevious);
    CDialogTemplates::Clear();
}

// The check itself: a shared key is named with both controls, "&&" is no mnemonic, case does not count.
TEST(DialogMnemonics, ASharedKeyIsNamedWithBothControls)
{
    const std::vector<ST_WINDOW_TEXT> texts = {
        {"Help", "&Aide"}, {"control 7", "R&&D"}, {"Cancel", "&annuler"}, {"control 8", "Plain"}};
    const std::vector<CString> clashes = tarvic::MnemonicClashes("sheet", texts);
    ASSERT_EQ(clashes.size(), 1u);
    EXPECT_STREQ(clashes[0].GetString(), "sheet: \"&Aide\" (Help) and \"&annuler\" (Cancel) share Alt+A");
    EXPECT_TRUE(tarvic::MnemonicOf("R&&D").isNull());
    EXPECT_EQ(tarvic::MnemonicOf("Dé&finir"), QChar('f'));
}
