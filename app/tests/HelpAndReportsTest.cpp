// Help topics and what the plug-in reports about its channel.
#include "AppFixture.h"

// StartWith writes a catalogue whose CONSOLE_INFO holds the given help definition, starts a new
// application on it and expects the start to succeed.
class HelpTest : public AppFixture
{
protected:
    std::unique_ptr<CConsoleApp> StartWith(const std::string& strHelp)
    {
        WriteCatalogue("<CONSOLE_INFO>" + strHelp + "</CONSOLE_INFO>");
        auto pApp = NewApp();
        EXPECT_TRUE(pApp->InitInstance());
        return pApp;
    }
};

TEST_F(HelpTest, TopicWithoutEntryIsAWarning)
{
    // The catalogue has only a topic named "Other", so the main topic looked up by OnHelp is
    // missing. Nothing is opened and a warning is logged.
    auto pApp = StartWith(R"(<HELP_DEFINITION chm="h.html"><HELP identifier="5" name="Other"/></HELP_DEFINITION>)");
    pApp->OnHelp();
    EXPECT_TRUE(m_opened.empty());
    const ST_MESSAGE_RECORD& last = pApp->GetLogger().GetRecords().back();
    EXPECT_EQ(last.strLevel.str(), "Warning      ");
    EXPECT_EQ(last.strText.str(), "The help identifier Main GUI is not found in consoleinfo.xml.");
}

// Topic names are matched without regard to case ("main gui" finds "Main GUI"). Backslashes in the
// file name become slashes and the identifier is appended as a "#" fragment. The "sub" folder
// exists by the time of the call, so the path through it resolves.
TEST_F(HelpTest, TopicOpensTheHelpFileAtItsNumber)
{
    WriteFile(m_pathHelp / "Main Help.html", "<html></html>");
    auto pApp = StartWith(
        R"(<HELP_DEFINITION chm="sub\\..\\Main Help.html"><HELP identifier="1000" name="Main GUI"/></HELP_DEFINITION>)");
    std::filesystem::create_directories(m_pathHelp / "sub");
    EXPECT_TRUE(pApp->ShowHelpTopic("main gui"));
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0], (m_pathHelp / "sub/../Main Help.html").string() + "#1000");
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(HelpTest, MissingHelpFileIsABox)
{
    auto pApp = StartWith(R"(<HELP_DEFINITION chm="none.html"><HELP identifier="1" name="Main GUI"/></HELP_DEFINITION>)");
    EXPECT_TRUE(pApp->ShowHelpTopic("Main GUI"));
    EXPECT_TRUE(m_opened.empty());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].strText, "Impossible to open " + (m_pathHelp / "none.html").string() + ".");
}

// A second channel status replaces the first as a whole, and its empty fields are not filled from
// the first.
TEST_F(HelpTest, ChannelReportsAreKeptUntilTheNext)
{
    auto pApp = NewApp();
    ST_CHANNEL_LIMITS limits {100, 200, 16, "Scanner"};
    pApp->SetChannelLimits(&limits);
    DWORD dwOut = 0, dwIn = 0;
    BYTE byAlign = 0;
    pApp->GetChannelLimits(dwOut, dwIn, byAlign);
    EXPECT_EQ(dwOut, 100u);
    EXPECT_EQ(dwIn, 200u);
    EXPECT_EQ(byAlign, 2);
    EXPECT_EQ(pApp->GetMaxConnections(), 16u);
    EXPECT_EQ(pApp->GetModuleName().str(), "Scanner");
    CHostChannelStatus first {"1.2.3.4", "Static", "8", "4", 1, ""};
    CHostChannelStatus second {"5.6.7.8", "", "", "", 2, ""};
    pApp->SetChannelStatus(&first);
    pApp->SetChannelStatus(&second);
    EXPECT_EQ(pApp->GetChannelStatus().strIpAddress.str(), "5.6.7.8");
    EXPECT_TRUE(pApp->GetChannelStatus().strAddressMode.IsEmpty());
    EXPECT_EQ(pApp->GetChannelStatus().dwKind, 2u);
}

TEST_F(HelpTest, FrenchStartsWithFrenchTexts)
{
    // With the system language set to French and no command line, the start fails with the French
    // text of the standalone message.
    SetSystem("sLanguage", "FRA");
    auto pApp = NewApp("");
    EXPECT_FALSE(pApp->InitInstance());
    EXPECT_EQ(pApp->GetLanguage(), 0);
    EXPECT_TRUE(BoxShown("Cet outil n'est pas autonome."));
}

// Without a host the XSY name is fixed. In host input mode it takes the device name that the host
// gave.
TEST_F(HelpTest, XsyFileNameByLaunchMode)
{
    auto pApp = NewApp();
    CString strName;
    GetXsyFileName(strName);
    EXPECT_EQ(strName.str(), "Dravo.XSY");
    pApp->SetLaunchMode(LAUNCH_TPF_IN);
    pApp->GetTpfIn().GetParams().DeviceName = "PLC_7";
    GetXsyFileName(strName);
    EXPECT_EQ(strName.str(), "PLC_7.XSY");
}
