// Every dialog template of the program, the plug-in and the libraries drawn in each language at the
// program's font, on the offscreen platform through the real window layer: no static text, button,
// check box, radio button or group box title may be wider than its control. The drawn windows are saved
// under the build folder (screenshots/drawn-texts/<language>/<id>.png).
#include "platform/Resource.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TemplateSource.h"

#include "tarvic/DrawnTexts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

QApplication& App()
{
    return tarvic::TestApplication("drawn_texts_tests");
}

QString ShotDir(const char* pszGroup)
{
    return QString::fromUtf8(TARVIC_BINARY_DIR) + QStringLiteral("/screenshots/drawn-texts/") +
           QString::fromUtf8(pszGroup);
}

// The plug-in as the program loads it: its templates' functions are listed while it loads.
bool LoadPlugin()
{
    static void* s_hPlugin = dlopen(TARVIC_REAL_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (s_hPlugin == nullptr)
        ADD_FAILURE() << "the plug-in does not load: " << dlerror();
    return s_hPlugin != nullptr;
}

std::string FontProblem()
{
    const QFontInfo info(QApplication::font());
    if (info.family() == QString::fromLatin1(tarvic::ProgramFontFamily()))
        return std::string();
    return "the program's font resolves to \"" + info.family().toStdString() + "\", not \"" +
           tarvic::ProgramFontFamily() + "\" (package fonts-dejavu-core, scripts/packages.txt): the widths would be "
           "another font's";
}

// Registers every template of the loaded deliverables in the language and draws each.
void ExpectNoCutText(EN_LANGUAGE enLanguage, const char* pszLanguage)
{
    App();
    ASSERT_EQ(FontProblem(), std::string());
    SetResourceLanguage(enLanguage);
    ASSERT_TRUE(LoadPlugin());
    CTemplateSource::RunAll();
    const std::vector<CTemplateSource::ST_KEY> ids = CTemplateSource::GetTemplates();
    // One window of each deliverable at least: the program's listing dialog, the plug-in's EDS wizard,
    // the library's parameter list page, the Configuration Manager.
    for (UINT nId : {241u, 20137u, 13589u, 2000u})
        EXPECT_TRUE(std::any_of(ids.begin(), ids.end(), [nId](const auto& key) { return key.nID == nId; }))
            << "template " << nId << " is not listed";
    std::vector<std::string> cut;
    for (const CTemplateSource::ST_KEY& key : ids) {
        ST_DLG_TEMPLATE tpl;
        ASSERT_TRUE(CDialogTemplates::Find(key.hOwner, key.nID, tpl));
        for (const std::string& str : tarvic::CutTextsOfTemplate(tpl, ShotDir(pszLanguage)))
            cut.push_back(str);
    }
    std::string strAll;
    for (const std::string& str : cut)
        strAll += "\n  " + str;
    EXPECT_TRUE(cut.empty()) << cut.size() << " texts cut in " << pszLanguage << " (" << ids.size()
                             << " templates):" << strAll;
}

} // namespace

// Each language in a process of its own: the deliverables register their templates once per process.
TEST(DrawnTextsTest, English)
{
    ExpectNoCutText(LANGUAGE_ENGLISH, "english");
}

TEST(DrawnTextsTest, French)
{
    ExpectNoCutText(LANGUAGE_FRENCH, "french");
}

// The measure itself: each kind of control, with a text that fits and one that does not.
TEST(DrawnTextsCheckTest, FindsEachKindOfCutText)
{
    App();
    ASSERT_EQ(FontProblem(), std::string());
    struct ST_CASE
    {
        const char* pszClass;
        const char* pszStyle;
        const char* pszText;
        int cx, cy;
        bool bCut;
    };
    const ST_CASE kCases[] = {
        {"STATIC", "\"SS_LEFT\"", "Short", 60, 8, false},
        {"STATIC", "\"SS_LEFT\"", "Imprimer tout le listing", 40, 8, true},           // wraps to two lines in one
        {"STATIC", "\"SS_LEFT\"", "Imprimer tout le listing", 60, 16, false},          // two lines in two
        {"STATIC", "\"SS_LEFT\"", "Multiplicateur", 30, 24, true},                     // one word wider than the box
        {"STATIC", "\"SS_LEFTNOWORDWRAP\"", "Offset du bloc dans la table", 60, 24, true},
        {"BUTTON", "\"BS_PUSHBUTTON\"", "Print &All Listing", 80, 14, false},
        {"BUTTON", "\"BS_PUSHBUTTON\"", "Imprimer &tout le listing", 58, 14, true},
        {"BUTTON", "\"BS_AUTOCHECKBOX\"", "Look in Subfolders", 110, 10, false},
        {"BUTTON", "\"BS_AUTOCHECKBOX\"", "Chercher dans les sous-dossiers", 110, 10, true},
        {"BUTTON", "\"BS_AUTORADIOBUTTON\"", "Chercher dans les sous-dossiers", 110, 10, true},
        {"BUTTON", "\"BS_GROUPBOX\"", "Listing", 60, 30, false},
        {"BUTTON", "\"BS_GROUPBOX\"", "Choisissez l'emplacement des fichiers EDS :", 60, 30, true},
    };
    UINT nId = 64000;
    for (const ST_CASE& c : kCases) {
        const std::string json = std::string(R"({"format": "tarvic-dialogs", "version": 1, "dialogs": [{"id": )") +
                                 std::to_string(++nId) +
                                 R"(, "title": "Case", "size": [200, 60], "font": {"face": "MS Sans Serif", "size": 8},
            "style": ["WS_POPUP", "WS_CAPTION"], "controls": [{"id": 5, "class": ")" +
                                 c.pszClass + R"(", "text": ")" + c.pszText + R"(", "style": [)" + c.pszStyle +
                                 R"(], "rect": [4, 4, )" + std::to_string(c.cx) + ", " + std::to_string(c.cy) +
                                 "]}]}]}";
        CString strError;
        ASSERT_TRUE(CDialogTemplates::LoadJson(AfxGetThisInstance(), QByteArray::fromStdString(json), &strError))
            << strError.GetString();
        ST_DLG_TEMPLATE tpl;
        ASSERT_TRUE(CDialogTemplates::Find(AfxGetThisInstance(), nId, tpl));
        const std::vector<std::string> cut = tarvic::CutTextsOfTemplate(tpl, ShotDir("cases"));
        CDialogTemplates::Remove(AfxGetThisInstance(), nId);
        EXPECT_EQ(!cut.empty(), c.bCut) << c.pszClass << " " << c.pszStyle << " \"" << c.pszText << "\" " << c.cx
                                        << "x" << c.cy << (cut.empty() ? std::string() : ": " + cut.front());
        // The report names the window, the control and the text.
        if (!cut.empty()) {
            EXPECT_NE(cut.front().find("template " + std::to_string(nId) + " \"Case\", control 5"), std::string::npos)
                << cut.front();
            EXPECT_NE(cut.front().find(QString::fromUtf8(c.pszText).remove(QLatin1Char('&')).toStdString()),
                      std::string::npos)
                << cut.front();
        }
    }
}
