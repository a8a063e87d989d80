// The drawn-text measure's covered texts: a control drawn over part of another's text cuts it; one over its
// empty margins, one drawn under it, a hidden one and a group box around it do not.
#include "UiTestSupport.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/DrawnTexts.h"

#include <QDir>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

QString ShotFolder()
{
    const char* pszBin = TARVIC_BINARY_DIR;
    const QString dir = QString::fromUtf8(pszBin ? pszBin : ".") + QStringLiteral("/gallery");
    QDir().mkpath(dir);
    return dir;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string str;
    for (const std::string& strLine : lines)
        str += strLine + "\n";
    return str;
}

// A dialog of a label (#700, "Length (bytes) :") and the controls given after it, in their order.
struct ST_COVER_CASE
{
    const char* pszName;
    const char* pszControls;
    bool bCut;
};

const ST_COVER_CASE kCases[] = {
    // The dump's options button beside an edit, over the label's first letter.
    {"button-over-first-letter",
     R"({"id": 701, "class": "BUTTON", "text": "...", "style": ["BS_PUSHBUTTON"], "rect": [14, 8, 8, 12]})", true},
    // Over the label's empty end: its text is whole.
    {"button-beside",
     R"({"id": 701, "class": "BUTTON", "text": "...", "style": ["BS_PUSHBUTTON"], "rect": [92, 8, 12, 12]})", false},
    {"hidden-button",
     R"({"id": 701, "class": "BUTTON", "text": "...", "style": ["BS_PUSHBUTTON", "NOT WS_VISIBLE"], "rect": [14, 8, 8, 12]})",
     false},
    // A group box drawn after the label, around it: its inside shows the label.
    {"group-around",
     R"({"id": 701, "class": "BUTTON", "text": "Input", "style": ["BS_GROUPBOX"], "rect": [6, 0, 120, 30]})", false},
    // An edit's white box over the label's last letters.
    {"edit-over-end",
     R"({"id": 701, "class": "EDIT", "style": ["WS_BORDER"], "rect": [60, 9, 40, 12]})", true},
    // A label whose rectangle runs over the first one's text, its own text elsewhere: it paints nothing there.
    {"wide-label-over",
     R"({"id": 701, "class": "STATIC", "text": "Unit", "style": ["SS_RIGHT"], "rect": [10, 10, 140, 8]})", false},
};

class CoveredTextsFixture : public ::testing::Test
{
protected:
    void SetUp() override { EnsureApp(); }
    void TearDown() override
    {
        if (m_dlg.m_hWnd != nullptr)
            m_dlg.DestroyWindow();
    }
    void Open(const char* pszControls)
    {
        const std::string strJson =
            std::string(R"({"format": "tarvic-dialogs", "version": 1, "dialogs": [{"id": 9401, "title": "Covered",
              "size": [160, 40], "font": {"face": "MS Sans Serif", "size": 8}, "style": ["WS_POPUP", "WS_CAPTION"],
              "controls": [{"id": 700, "class": "STATIC", "text": "Length (bytes) :", "rect": [20, 10, 90, 8]}, )") +
            pszControls + "]}]}";
        CString strError;
        ASSERT_TRUE(CDialogTemplates::LoadJson(AfxGetThisInstance(), strJson.c_str(), &strError)) << strError.GetString();
        ASSERT_TRUE(m_dlg.Create(9401));
        m_dlg.ShowWindow(SW_SHOW);
        QApplication::processEvents();
    }
    CDialog m_dlg;
};

class CoveredTextsTest : public CoveredTextsFixture, public ::testing::WithParamInterface<ST_COVER_CASE>
{
};

TEST_P(CoveredTextsTest, AControlCutsTheTextItIsDrawnOver)
{
    const ST_COVER_CASE& c = GetParam();
    Open(c.pszControls);
    const std::string strCut = Joined(CutTextsOfWindow(*m_dlg.m_hWnd));
    EXPECT_TRUE(m_dlg.m_hWnd->grab().save(ShotFolder() + "/covered-" + c.pszName + ".png"));
    if (!c.bCut) {
        EXPECT_EQ("", strCut);
        return;
    }
    // The line names the window, the covered label and its text, and the control over it.
    EXPECT_NE(std::string::npos, strCut.find("\"Covered\", QLabel #700: \"Length (bytes) :\"")) << strCut;
    EXPECT_NE(std::string::npos, strCut.find("(covered) by ")) << strCut;
    EXPECT_NE(std::string::npos, strCut.find(" #701")) << strCut;
}

INSTANTIATE_TEST_SUITE_P(Cases, CoveredTextsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ST_COVER_CASE>& info) {
                             std::string str = info.param.pszName;
                             for (char& ch : str)
                                 ch = ch == '-' ? '_' : ch;
                             return str;
                         });

// A small button moved pixel by pixel across the label and below it: the text is cut exactly where the
// button's rectangle meets the rectangle the label's font gives the text at its place, worked out here.
TEST_F(CoveredTextsFixture, AButtonMovedAcrossTheLabelCutsItWhereItMeetsTheText)
{
    Open(R"({"id": 701, "class": "BUTTON", "text": "", "style": ["BS_PUSHBUTTON"], "rect": [0, 0, 4, 4]})");
    auto* pLabel = qobject_cast<QLabel*>(m_dlg.GetDlgItem(700)->m_hWnd);
    QWidget* pButton = m_dlg.GetDlgItem(701)->m_hWnd;
    ASSERT_NE(nullptr, pLabel);
    const QFontMetrics fm(pLabel->font());
    // The text's advance, to the pixel it reaches.
    const int nAdvance = static_cast<int>(std::ceil(QFontMetricsF(pLabel->font()).horizontalAdvance(pLabel->text())));
    const QRect rcText(pLabel->pos(), QSize(nAdvance, fm.height()));
    ASSERT_LT(rcText.width(), pLabel->width()); // the label has an empty end
    std::string strWrong;
    int nCut = 0;
    // Every pixel about the text's ends and the label's, a few between; rows just above, on and just below.
    std::vector<int> xs;
    for (int x = rcText.left() - 10; x <= pLabel->geometry().right() + 2; ++x)
        for (const int nEdge : {rcText.left() - 5, rcText.left(), rcText.right() - 5, rcText.right(), pLabel->geometry().right()})
            if (std::abs(x - nEdge) <= 2 || x % 9 == 0) {
                xs.push_back(x);
                break;
            }
    for (const int y : {rcText.top() - 7, rcText.top() - 6, rcText.top() - 5, rcText.center().y(), rcText.bottom(),
                        rcText.bottom() + 1}) {
        for (const int x : xs) {
            pButton->setGeometry(x, y, 6, 6);
            const bool bExpected = pButton->geometry().intersects(rcText);
            const std::string strCut = Joined(CutTextsOfWindow(*m_dlg.m_hWnd));
            const bool bCut = !strCut.empty();
            nCut += bCut ? 1 : 0;
            if (bCut != bExpected)
                strWrong += "  button at " + std::to_string(x) + "," + std::to_string(y) + ": " + (bCut ? strCut : "whole\n");
        }
    }
    EXPECT_EQ("", strWrong);
    EXPECT_GT(nCut, 0);
}

} // namespace
