// The French edition's own windows (editor pages, lists, debug sheet, progress box) drawn at the program's
// font: no text of theirs is wider than its control. The program's and the plug-in's windows are drawn in
// both languages by app/tests/drawn.
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TemplateSource.h"

#include "tarvic/DrawnTexts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void EnsureApp()
{
    tarvic::TestApplication("vantor_fr_drawn_texts_tests");
}

} // namespace

TEST(FrenchDrawnTextsTest, NoTextOfTheEditionIsCut)
{
    EnsureApp();
    ASSERT_EQ(QFontInfo(QApplication::font()).family().toStdString(), tarvic::ProgramFontFamily());
    CTemplateSource::RunAll();
    const std::vector<CTemplateSource::ST_KEY> ids = CTemplateSource::GetTemplates();
    // The parameter list page and the numeric editor page at least.
    for (UINT nId : {13589u, 13588u})
        EXPECT_TRUE(std::any_of(ids.begin(), ids.end(), [nId](const auto& key) { return key.nID == nId; }))
            << "template " << nId << " is not listed";
    std::string strCut;
    for (const CTemplateSource::ST_KEY& key : ids) {
        ST_DLG_TEMPLATE tpl;
        ASSERT_TRUE(CDialogTemplates::Find(key.hOwner, key.nID, tpl));
        for (const std::string& str : tarvic::CutTextsOfTemplate(
                 tpl, QString::fromUtf8(TARVIC_BINARY_DIR) + QStringLiteral("/screenshots/drawn-texts/vantor-fr")))
            strCut += "\n  " + str;
    }
    EXPECT_EQ(strCut, std::string());
}
