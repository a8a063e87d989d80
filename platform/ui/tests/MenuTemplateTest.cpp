// Menu resources in the template document, and CMenu::LoadMenu.
#include "UiTestSupport.h"

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuTemplate.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

TEST(MenuTemplateTest, AMenuLoadsWithItsPopupsSeparatorsAndStates)
{
    EnsureApp();
    const char* json = R"({"format": "tarvic-dialogs", "version": 1, "menus": [
      {"id": 7004, "items": [
        {"text": "Popup", "items": [
          {"id": 100, "text": "&New"}, {"separator": true}, {"id": 101, "text": "&Old", "grayed": true},
          {"text": "More", "items": [{"id": 102, "text": "Deep", "checked": true}]}
        ]}
      ]}]})";
    CString strError;
    ASSERT_TRUE(CDialogTemplates::LoadJson(AfxGetThisInstance(), json, &strError)) << strError.GetString();
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(7004));
    CMenu* pPopup = menu.GetSubMenu(0);
    ASSERT_NE(pPopup, nullptr);
    ASSERT_EQ(pPopup->GetMenuItemCount(), 4);
    EXPECT_EQ(pPopup->GetMenuItemID(0), 100u);
    CString s;
    pPopup->GetMenuString(100, s, MF_BYCOMMAND);
    EXPECT_EQ(s.str(), "&New");
    EXPECT_TRUE(pPopup->GetMenuState(1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_TRUE(pPopup->GetMenuState(101, MF_BYCOMMAND) & MF_GRAYED);
    ASSERT_NE(pPopup->GetSubMenu(3), nullptr);
    EXPECT_TRUE(pPopup->GetSubMenu(3)->GetMenuState(102, MF_BYCOMMAND) & MF_CHECKED);
    CMenu missing;
    EXPECT_FALSE(missing.LoadMenu(7999));
    CMenuTemplates::Remove(7004);
}

// A document in the other language: the dialog's title and control texts and the menus' texts the table
// names, at any depth, and their accelerators' keys it names; a text it does not name, and the rest, as
// they were.
TEST(MenuTemplateTest, TextsTranslateIntoTheOtherLanguage)
{
    EnsureApp();
    const char* json = R"({"format": "tarvic-dialogs", "version": 1,
      "menus": [{"id": 7006, "items": [{"text": "&File", "items": [
        {"id": 100, "text": "&Save\tCtrl+S"}, {"separator": true}, {"id": 101, "text": "Keep"},
        {"id": 103, "text": "&Delete\tShift+Del"}, {"id": 104, "text": "Keep too\tDel"},
        {"text": "&More", "items": [{"id": 102, "text": "&Save"}]}]}]}],
      "dialogs": [{"id": 7007, "title": "Properties", "size": [100, 40], "style": ["WS_POPUP", "WS_CAPTION"],
        "controls": [{"id": 2, "class": "BUTTON", "text": "Cancel", "rect": [5, 5, 40, 14]},
                     {"id": 3, "class": "STATIC", "text": "Kept", "rect": [5, 20, 40, 10]}]}]})";
    const ST_TEMPLATE_TEXT kTexts[] = {{"&File", "&Fichier"}, {"&Save", "&Enregistrer"}, {"&More", "&Plus"},
                                       {"Properties", "Propriétés"}, {"Cancel", "Annuler"},
                                       {"&Delete", "&Supprimer"}, {"Del", "Suppr"}, {"Shift", "Maj"}};
    const QByteArray translated = CDialogTemplates::TranslateTexts(json, kTexts, std::size(kTexts));
    CString strError;
    ASSERT_TRUE(CDialogTemplates::LoadJson(AfxGetThisInstance(), translated, &strError)) << strError.GetString();
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(7006));
    CString s;
    menu.GetMenuString(0, s, MF_BYPOSITION);
    EXPECT_EQ(s.str(), "&Fichier");
    CMenu* pFile = menu.GetSubMenu(0);
    ASSERT_NE(pFile, nullptr);
    pFile->GetMenuString(100, s, MF_BYCOMMAND);
    EXPECT_EQ(s.str(), "&Enregistrer\tCtrl+S");
    pFile->GetMenuString(101, s, MF_BYCOMMAND);
    EXPECT_EQ(s.str(), "Keep");
    // The accelerator's keys the table names, each on its own.
    pFile->GetMenuString(103, s, MF_BYCOMMAND);
    EXPECT_EQ(s.str(), "&Supprimer\tMaj+Suppr");
    pFile->GetMenuString(104, s, MF_BYCOMMAND);
    EXPECT_EQ(s.str(), "Keep too\tSuppr");
    EXPECT_TRUE(pFile->GetMenuState(1, MF_BYPOSITION) & MF_SEPARATOR);
    ASSERT_NE(pFile->GetSubMenu(5), nullptr);
    pFile->GetSubMenu(5)->GetMenuString(102, s, MF_BYCOMMAND);
    EXPECT_EQ(s.str(), "&Enregistrer");
    ST_DLG_TEMPLATE tpl;
    ASSERT_TRUE(CDialogTemplates::Find(AfxGetThisInstance(), 7007, tpl));
    EXPECT_EQ(tpl.strTitle.str(), "Propriétés");
    ASSERT_EQ(tpl.items.size(), 2u);
    EXPECT_EQ(tpl.items[0].strText.str(), "Annuler");
    EXPECT_EQ(tpl.items[1].strText.str(), "Kept");
    CMenuTemplates::Remove(7006);
    CDialogTemplates::Remove(AfxGetThisInstance(), 7007);
    // What is no template document comes back as it was.
    EXPECT_EQ(CDialogTemplates::TranslateTexts("not json", kTexts, std::size(kTexts)), QByteArray("not json"));
}

TEST(MenuTemplateTest, AFaultyMenuRegistersNothingAndSaysWhere)
{
    EnsureApp();
    struct ST_CASE
    {
        const char* pszMenus;
        const char* pszError;
    };
    const ST_CASE cases[] = {
        {R"("menus": {})", "\"menus\" must be a list"},
        {R"("menus": [{"id": 0, "items": []}])", "menu 0: \"id\" must be a whole number from 1 to 65535"},
        {R"("menus": [{"id": 7005, "items": [{"id": 1}]}])", "menu 0: item 0: \"text\" must be a text"},
        {R"("menus": [{"id": 7005, "items": [{"text": "x", "id": 70000}]}])", "must be a whole number"},
        {R"("menus": [{"id": 7005, "items": [{"separator": true, "text": "x"}]}])", "a separator has no other key"},
        {R"("menus": [{"id": 7005, "items": [{"text": "p", "id": 3, "items": []}]}])", "a popup has no \"id\""},
        {R"("menus": [{"id": 7005, "items": [{"text": "x", "id": 3, "colour": 1}]}])", "unknown key \"colour\""},
        {R"("menus": [{"id": 7005, "items": []}, {"id": 7005, "items": []}])", "menu 1: id 7005 appears twice"},
    };
    for (const ST_CASE& c : cases) {
        std::string json = std::string(R"({"format": "tarvic-dialogs", "version": 1, )") + c.pszMenus + "}";
        CString strError;
        EXPECT_FALSE(CDialogTemplates::LoadJson(AfxGetThisInstance(), json.c_str(), &strError)) << c.pszMenus;
        EXPECT_NE(strError.str().find(c.pszError), std::string::npos) << strError.GetString();
        ST_MENU_TEMPLATE tpl;
        EXPECT_FALSE(CMenuTemplates::Find(7005, tpl));
    }
    // A document still needs dialogs or menus.
    CString strError;
    EXPECT_FALSE(
        CDialogTemplates::LoadJson(AfxGetThisInstance(), R"({"format": "tarvic-dialogs", "version": 1})", &strError));
}

}
