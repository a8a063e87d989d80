// Alt+key in the plug-in's and the library's windows, in both languages: no two controls of one window
// (a sheet's page with the sheet's buttons) share a mnemonic; in the menus their controls make, each
// command has a key of its own.
#include "tarvic/DialogMnemonics.h"
#include "tarvic/MenuMnemonics.h"

#include "UiTestSupport.h"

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
#include "pages/controls/MFCCtrlList.h"

#include "user/UserLnkEIPOnlineAction.h"
#include "user/UserLnkPing.h"
#include "user/UserLnkPortConfiguration.h"

#include "vantor/AppCtrlEditDump.h"
#include "vantor/AppCtrlList.h"
#include "vantor/AppDialog.h"
#include "vantor/AppLnkConfigList.h"
#include "vantor/AppLnkDebug.h"
#include "vantor/AppLnkParamList.h"
#include "vantor/VantorResource.h"

#include "platform/Resource.h"
#include "platform/ui/Dialog.h"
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
    // The online action sheet's windows, made in code as they open.
    CUserLnkPortConfiguration::RegisterTemplate();
    CUserLnkPing::RegisterTemplate();
    CUserLnkEIPOnlineAction::RegisterTemplate();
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

std::vector<ST_WINDOW_TEXT> LibrarySheetRow()
{
    return Row({{"OK", VantorLoadString(IDS_APP_OK)},
                {"Cancel", VantorLoadString(IDS_APP_CANCEL)},
                {"Help", VantorLoadString(IDS_APP_HELP)},
                {"Previous", VantorLoadString(IDS_APP_PREVIOUS)},
                {"Next", VantorLoadString(IDS_APP_NEXT)}});
}

// The online action sheet's rows: when it opens on the Explicit Message window, that window turns OK into
// Close and hides Cancel, and the other tabs show that row too.
std::map<CString, std::vector<ST_WINDOW_TEXT>> OnlineActionSheetRows(const char* pszWindow)
{
    return {{CString("the online action sheet (") + pszWindow + ")", LibrarySheetRow()},
            {CString("the online action sheet (") + pszWindow + ") with Close",
             Row({{"Close", VantorLoadString(IDS_APP_CLOSE)},
                  {"Help", VantorLoadString(IDS_APP_HELP)},
                  {"Previous", VantorLoadString(IDS_APP_PREVIOUS)},
                  {"Next", VantorLoadString(IDS_APP_NEXT)}})}};
}

// The sheets' button rows: the wizard shows its own pages, the online action sheet (the library's) its
// windows; the device sheet and the library's sheet show the other pages. The node sheets' pages are
// also read as they show, with the texts they set as they open (NodeSheetsTest).
std::map<CString, std::vector<ST_WINDOW_TEXT>> RowsOf(const ST_DLG_TEMPLATE& tpl)
{
    if (tpl.nID == CUserLnkPortConfiguration::IDD)
        return OnlineActionSheetRows("Port Configuration");
    if (tpl.nID == CUserLnkPing::IDD)
        return OnlineActionSheetRows("Ping");
    if (tpl.nID == CUserLnkEIPOnlineAction::IDD)
        return OnlineActionSheetRows("Explicit Message");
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
            {"the library's sheet", LibrarySheetRow()}};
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

// The Ping window's buttons and check boxes each have a key, in both languages (the test above finds
// none of them shared with another control or the sheet's buttons).
TEST(DialogMnemonics, EveryButtonOfThePingWindowHasAKeyInEitherLanguage)
{
    const EN_LANGUAGE enPrevious = GetResourceLanguage();
    for (const EN_LANGUAGE enLanguage : {LANGUAGE_ENGLISH, LANGUAGE_FRENCH}) {
        SetResourceLanguage(enLanguage);
        CDialogTemplates::Remove(AfxGetThisInstance(), CUserLnkPing::IDD); // made again in the language
        CUserLnkPing::RegisterTemplate();
        ST_DLG_TEMPLATE tpl;
        ASSERT_TRUE(CDialogTemplates::Find(AfxGetThisInstance(), CUserLnkPing::IDD, tpl));
        CString strWithout;
        int nButtons = 0;
        for (const ST_DLG_ITEM& item : tpl.items) {
            if (item.strClass.CompareNoCase("BUTTON") != 0 || (item.dwStyle & BS_TYPEMASK) == BS_GROUPBOX)
                continue;
            ++nButtons;
            if (tarvic::MnemonicOf(item.strText).isNull())
                strWithout += " \"" + item.strText + "\"";
        }
        EXPECT_EQ(nButtons, 4);
        EXPECT_TRUE(strWithout.IsEmpty()) << (enLanguage == LANGUAGE_FRENCH ? "French" : "English") << ":"
                                          << strWithout.GetString();
    }
    SetResourceLanguage(enPrevious);
    CDialogTemplates::Remove(AfxGetThisInstance(), CUserLnkPing::IDD);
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

// The menus the plug-in's controls make in code, as they make them, in both languages: the library list's
// and the parameter list's options menus, and the dump editor's context menu with its sub-menus. Every
// menu that exists once they are made is read, so a control that makes another one is read too. In
// French their shortcut keys read as the system names them there ("Espace").
TEST(DialogMnemonics, EveryMenuTheControlsMakeGivesEachCommandItsOwnKeyInEitherLanguage)
{
    const char* const kHost = R"({"format": "tarvic-dialogs", "version": 1, "dialogs": [
 {"id": 9962, "title": "Controls", "size": [300, 200], "font": {"face": "MS Sans Serif", "size": 8},
  "style": ["WS_POPUP", "WS_CAPTION", "DS_SETFONT"],
  "controls": [
   {"id": 100, "class": "SysListView32", "style": ["LVS_REPORT", "WS_BORDER"], "rect": [7, 7, 120, 60]},
   {"id": 101, "class": "SysListView32", "style": ["LVS_REPORT", "WS_BORDER"], "rect": [7, 80, 120, 60]},
   {"id": 102, "class": "EDIT", "style": ["WS_BORDER"], "rect": [150, 7, 120, 60]}]}]})";
    EnsureApp();
    const EN_LANGUAGE enPrevious = GetResourceLanguage();
    for (const EN_LANGUAGE enLanguage : {LANGUAGE_ENGLISH, LANGUAGE_FRENCH}) {
        SetResourceLanguage(enLanguage);
        CString strError;
        ASSERT_TRUE(CDialogTemplates::LoadJson(AfxGetThisInstance(), kHost, &strError)) << strError.GetString();
        // The controls go before their window, as a window's members do.
        CDialog host;
        ASSERT_TRUE(host.Create(9962));
        CAppCtrlList list;
        CMFCCtrlList params;
        CAppCtrlEditDump dump;
        ASSERT_TRUE(list.SubclassDlgItem(100, &host));
        ASSERT_TRUE(params.SubclassDlgItem(101, &host));
        ASSERT_TRUE(dump.SubclassDlgItem(102, &host));
        const std::vector<tarvic::ST_MENU_TEXTS> menus = tarvic::ExistingMenuTexts();
        // The two options menus and the dump editor's with its three sub-menus.
        EXPECT_GE(menus.size(), 6u);
        CString strFaults;
        for (const CString& strFault : tarvic::MenuMnemonicFaults(menus))
            strFaults += strFault + "\n";
        if (enLanguage == LANGUAGE_FRENCH)
            for (const CString& strFault : tarvic::FrenchShortcutFaults(menus))
                strFaults += strFault + "\n";
        EXPECT_TRUE(strFaults.IsEmpty()) << (enLanguage == LANGUAGE_FRENCH ? "French" : "English") << ":\n"
                                         << strFaults.GetString();
    }
    SetResourceLanguage(enPrevious);
    CDialogTemplates::Clear();
}

// A menu's faults name the menu, both commands and the key, and a command without a key.
TEST(DialogMnemonics, AMenuFaultNamesTheMenuTheCommandsAndTheKey)
{
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 20201, "&Enregistrer");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, 20014, "Passer &en ligne");
    auto* pSub = new CMenu;
    pSub->CreatePopupMenu();
    pSub->AppendMenu(MF_STRING, 1, "Plain");
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(pSub), "&Préférences");
    std::vector<tarvic::ST_MENU_TEXTS> menus;
    tarvic::CollectMenus(menu, "Fichier", menus);
    const std::vector<CString> faults = tarvic::MenuMnemonicFaults(menus);
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_STREQ(faults[0].GetString(), "Fichier > Préférences: \"Plain\" (command 1) has no key");
    EXPECT_STREQ(faults[1].GetString(),
                 "Fichier: \"&Enregistrer\" (command 20201) and \"Passer &en ligne\" (command 20014) share Alt+E");
}
