// The shell's small windows as a person meets them: the label, the About
// box, the output configuration dialog and the start-up picture. Real
// widgets offscreen, the stub plug-in, scripted boxes and desktop opens.
#include "PluginFixture.h"

#include "AboutDlg.h"
#include "Commands.h"
#include "ConfigEdit.h"
#include "Label.h"
#include "MainFrame.h"
#include "OutputConfigDlg.h"
#include "StartWindow.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

// Builds an in-memory BMP of the given size in one light colour through Qt's own writer, so the
// reader under test gets a well-formed file with real headers; Bitmap(64, 40) gives a file whose
// width and height fields read back as 64 and 40.
QByteArray Bitmap(int cx, int cy)
{
    QImage image(cx, cy, QImage::Format_RGB32);
    image.fill(QColor(200, 220, 240));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return data;
}

// Writes v into d at byte offset n as four little-endian bytes, lowest first, which is the byte
// order of BMP header fields; Put32(d, 18, 100000) overwrites the width field with 100000.
void Put32(QByteArray& d, int n, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        d[n + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

// Fixture for the shell's small windows on top of the plug-in fixture: it keeps the start window's
// static state from reaching the next test and offers helpers to answer modal dialogs and to count
// the message boxes the fixture recorded.
class WindowChromeTest : public PluginFixture
{
protected:
    void SetUp() override
    {
        PluginFixture::SetUp();
        // Stops when the base set-up has already failed fatally, so the check below does not run
        // on a half-built application.
        if (HasFatalFailure())
            return;
        // Every test here drives the main frame, so a missing frame ends the test at set-up rather
        // than in the middle of it.
        ASSERT_NE(m_pApp->GetMainFrame(), nullptr);
    }
    void TearDown() override
    {
        // The start window is static state; hiding it and switching it off again keeps a splash
        // enabled by one test from showing in the next.
        CStartWindow::HideStartWindow();
        CStartWindow::EnableStartWindow(FALSE);
        PluginFixture::TearDown();
    }
    CMainFrame& Frame() { return *m_pApp->GetMainFrame(); }
    // Answers the next modal window with the function, once it shows.
    static void OnNextModal(std::function<void(QWidget*)> fn)
    {
        // The timer is made on the heap because this function returns before any dialog shows; it
        // polls every 5 ms, and it only gets to run while some event loop, such as the dialog's
        // modal loop, processes events.
        auto* pTimer = new QTimer;
        pTimer->setInterval(5);
        QObject::connect(pTimer, &QTimer::timeout, [pTimer, fn] {
            QWidget* w = QApplication::activeModalWidget();
            // Keeps waiting while no modal widget is up or it is not yet visible, so fn never sees
            // a half-shown dialog.
            if (!w || !w->isVisible())
                return;
            // Stops before running fn, so a second modal window opened by fn, such as a message
            // box, is not handed to the same function; deleteLater frees the timer once control
            // returns to the event loop.
            pTimer->stop();
            pTimer->deleteLater();
            fn(w);
        });
        pTimer->start();
    }
    // Finds the dialog object behind a widget; the result is null when the widget has no permanent
    // wrapper or the wrapper is of another class, which the tests turn into a failed assertion.
    template <class T> static T* DialogOf(QWidget* w) { return dynamic_cast<T*>(CWnd::FromHandlePermanent(w)); }
    // Counts the recorded message boxes whose text matches exactly, so a test can tell one box
    // from two boxes with the same message.
    int BoxCount(const std::string& strText) const
    {
        int n = 0;
        for (const ST_BOX& b : m_boxes)
            n += b.strText == strText;
        return n;
    }
};

// A label on the main frame, created directly.
class LabelTest : public WindowChromeTest
{
protected:
    void SetUp() override
    {
        WindowChromeTest::SetUp();
        if (HasFatalFailure())
            return;
        // The label is a child of the frame with control id 4000 and the starting text "first",
        // which the blink tests expect to get back after each blink.
        m_pLabel = std::make_unique<CLabel>();
        ASSERT_TRUE(m_label().Create("first", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 20), &Frame(), 4000));
    }
    void TearDown() override
    {
        // Destroys the window before the object goes, so the frame holds no child whose wrapper is
        // gone; the null check covers a set-up that failed before the label was made.
        if (m_pLabel)
            m_pLabel->DestroyWindow();
        m_pLabel.reset();
        WindowChromeTest::TearDown();
    }
    // Delivers the blink timer's message directly, so each call moves the blink on by exactly one
    // phase without waiting for a real timer.
    void Tick() { m_label().SendMessage(WM_TIMER, CLabel::BLINK_TIMER, 0); }
    std::string Text() { return m_label().GetWindowText().str(); }
    // Made once the application exists: a label reads the desktop's font.
    std::unique_ptr<CLabel> m_pLabel;
    CLabel& m_label() { return *m_pLabel; }
};

TEST_F(LabelTest, TextBlinkKeepsTheFirstTextAndGivesItBack)
{
    // The first tick after starting blanks the text, so a text blink begins in its shown phase.
    m_label().FlashText(TRUE);
    EXPECT_EQ(m_label().GetBlinkKind(), CLabel::BLINK_TEXT);
    Tick();
    EXPECT_EQ(Text(), "");
    // The second start puts the first text back before saving.
    m_label().FlashText(TRUE);
    // After the restart the ticks go blank, then "first"; had the blank been saved as the text,
    // this would read empty.
    Tick();
    Tick();
    EXPECT_EQ(Text(), "first");
    Tick();
    EXPECT_EQ(m_label().GetBlinkPhase(), 1);
    // Stopping gives back the saved text whatever the phase, and ends the blink.
    m_label().FlashText(FALSE);
    EXPECT_EQ(Text(), "first");
    EXPECT_FALSE(m_label().IsBlinking());
}

TEST_F(LabelTest, StoppingByTheOtherKindRestoresOnlyATextBlink)
{
    // A text blink stopped in its blank phase by a background blink keeps its text.
    m_label().FlashText(TRUE);
    Tick();
    ASSERT_EQ(Text(), "");
    // Starting the other kind replaces the text blink, and the saved text is restored before the
    // background blink begins.
    m_label().FlashBackground(TRUE);
    EXPECT_EQ(Text(), "first");
    EXPECT_EQ(m_label().GetBlinkKind(), CLabel::BLINK_BACKGROUND);
    // A background blink has no text to give back: a text set meanwhile stays.
    m_label().SetText("second");
    m_label().FlashText(FALSE);
    EXPECT_EQ(Text(), "second");
    m_label().FlashBackground(TRUE);
    m_label().SetText("third");
    m_label().FlashBackground(FALSE);
    EXPECT_EQ(Text(), "third");
}

// The brush handed out for a static control alternates by phase: before the first tick it has the
// system's 3D face colour, after one tick the chosen red; the text is left alone throughout.
TEST_F(LabelTest, BackgroundBlinkAlternatesTheBrush)
{
    m_label().SetBkColor(RGB(255, 0, 0));
    m_label().FlashBackground(TRUE);
    CDC dc;
    HBRUSH h0 = m_label().CtlColor(&dc, CTLCOLOR_STATIC);
    Tick();
    HBRUSH h1 = m_label().CtlColor(&dc, CTLCOLOR_STATIC);
    ASSERT_TRUE(h0 && h1);
    EXPECT_EQ(h0->GetColor(), GetSysColor(COLOR_3DFACE));
    EXPECT_EQ(h1->GetColor(), RGB(255, 0, 0));
    EXPECT_EQ(Text(), "first");
}

// A click opens the label's text through the recorded desktop opens only while the label is a
// link; the count staying at 1 after SetLink(FALSE) shows that the third click opened nothing.
TEST_F(LabelTest, ClicksOpenTheTextOnlyAsALink)
{
    m_label().SetText("https://example.invalid/tarvic");
    m_label().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_TRUE(m_opened.empty());
    m_label().SetLink(TRUE);
    m_label().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0], "https://example.invalid/tarvic");
    m_label().SetLink(FALSE);
    m_label().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(m_opened.size(), 1u);
}

TEST_F(LabelTest, FontSizeIsACharacterHeight)
{
    // Each setter returns the label, so they chain; the size goes in as a negative LOGFONT height,
    // the Windows sign for a character height, and reaches the Qt font as a pixel size of 14.
    m_label().SetFontSize(14).SetFontBold(TRUE).SetFontItalic(TRUE);
    EXPECT_EQ(m_label().GetLogFontInfo().lfHeight, -14);
    EXPECT_EQ(m_label().GetLogFontInfo().lfWeight, FW_BOLD);
    const QFont& f = m_label().GetLabelFont().GetQFont();
    EXPECT_EQ(f.pixelSize(), 14);
    EXPECT_TRUE(f.bold());
    EXPECT_TRUE(f.italic());
    // Clearing bold gives FW_NORMAL back, not just an absence of FW_BOLD.
    m_label().SetFontBold(FALSE);
    EXPECT_EQ(m_label().GetLogFontInfo().lfWeight, FW_NORMAL);

    m_label().SetFontUnderline(TRUE).SetFontName("Courier");
    EXPECT_TRUE(m_label().GetLabelFont().GetQFont().underline());
    EXPECT_STREQ(m_label().GetLogFontInfo().lfFaceName, "Courier");
    EXPECT_EQ(m_label().GetLabelFont().GetQFont().family(), QString("Courier"));
}

TEST_F(LabelTest, BorderEdgeAndLinkCursorFollowTheirSwitches)
{
    // Border and sunken map to WS_BORDER and to WS_EX_STATICEDGE, and both are taken off again by
    // FALSE.
    m_label().SetBorder(TRUE).SetSunken(TRUE);
    EXPECT_TRUE(m_label().GetStyle() & WS_BORDER);
    EXPECT_TRUE(m_label().GetExStyle() & WS_EX_STATICEDGE);
    m_label().SetBorder(FALSE).SetSunken(FALSE);
    EXPECT_FALSE(m_label().GetStyle() & WS_BORDER);
    EXPECT_FALSE(m_label().GetExStyle() & WS_EX_STATICEDGE);

    const QCursor hand(Qt::PointingHandCursor);
    m_label().SetLinkCursor(&hand);
    EXPECT_EQ(m_label().GetSafeHwnd()->cursor().shape(), Qt::PointingHandCursor);
    // A null link cursor puts the widget back on the arrow.
    m_label().SetLinkCursor(nullptr);
    EXPECT_EQ(m_label().GetSafeHwnd()->cursor().shape(), Qt::ArrowCursor);
}

// The About command runs its dialog modally, so the checks run from the timer inside that loop;
// bSeen shows that the callback ran at all.
TEST_F(WindowChromeTest, AboutShowsTitleVersionManufacturerAndWarning)
{
    bool bSeen = false;
    OnNextModal([&](QWidget* w) {
        auto* pDlg = DialogOf<CAboutDlg>(w);
        ASSERT_NE(pDlg, nullptr);
        bSeen = true;
        const CString strTitle = m_pApp->GetAppInfo().GetTitle();
        EXPECT_EQ(pDlg->GetWindowText().str(), ("About " + strTitle).str());
        // An empty application title falls back to a fixed name in the title label, which is drawn
        // blue, 14 high and bold.
        EXPECT_EQ(pDlg->m_title.GetWindowText().str(), strTitle.IsEmpty() ? "Tarvic" : strTitle.str());
        EXPECT_EQ(pDlg->m_title.GetTextColour(), RGB(0, 0, 255));
        EXPECT_EQ(pDlg->m_title.GetLogFontInfo().lfHeight, -14);
        EXPECT_EQ(pDlg->m_title.GetLogFontInfo().lfWeight, FW_BOLD);
        CString str;
        pDlg->GetDlgItemText(CAboutDlg::IDC_VERSION, str);
        EXPECT_EQ(str.str(), m_pApp->GetVersionText().str());
        EXPECT_EQ(str.Left(1).str(), "V");
        pDlg->GetDlgItemText(CAboutDlg::IDC_MANUFACTURER, str);
        EXPECT_EQ(str.str(), m_pApp->GetAppInfo().GetManufacturer().str());
        pDlg->GetDlgItemText(CAboutDlg::IDC_WARNING, str);
        // Only one word of the warning is checked, so the text around it may change.
        EXPECT_NE(str.Find("reproduction"), -1);
        Shot(w, "about.png");
        // A missing document is named with the system's error.
        pDlg->SendMessage(WM_COMMAND, MAKEWPARAM(CAboutDlg::IDC_LICENSE, BN_CLICKED), 0);
        // The box comes from the first click, when the help folder has no license file yet, and
        // nothing is opened.
        EXPECT_EQ(BoxCount("Impossible to open English License.pdf. Error 2."), 1);
        EXPECT_TRUE(m_opened.empty());
        // Writing the file into the help folder turns the next click into exactly one desktop open
        // of its full path.
        WriteFile(m_pathHelp / "English License.pdf", "%PDF-1.4\n");
        pDlg->SendMessage(WM_COMMAND, MAKEWPARAM(CAboutDlg::IDC_LICENSE, BN_CLICKED), 0);
        ASSERT_EQ(m_opened.size(), 1u);
        // The help folder ends in a separator; the path has one.
        EXPECT_EQ(m_opened[0], (m_pathHelp / "English License.pdf").string());
        // Cancel ends the dialog, which lets the SendMessage below return.
        pDlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    // This call returns only after the dialog closes; bSeen still false means no About dialog came
    // up.
    Frame().SendMessage(WM_COMMAND, ID_APP_ABOUT, 0);
    EXPECT_TRUE(bSeen);
}

// LicensePath joins the help folder and a file named by language with exactly one separator,
// however many the folder ends with; an empty folder gives a path at the root, and in this table
// language 4 gives English and 0 French.
TEST(AboutLicensePath, OneSeparatorAndTheLanguage)
{
    struct { const char* pszHelp; int nLanguage; const char* pszPath; } cases[] = {
        {"/opt/help", 4, "/opt/help/English License.pdf"},
        {"/opt/help/", 4, "/opt/help/English License.pdf"},
        {"/opt/help//", 0, "/opt/help/French License.pdf"},
        {"", 4, "/English License.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CAboutDlg::LicensePath(c.pszHelp, c.nLanguage).str(), c.pszPath) << c.pszHelp;
}

// The output configuration dialog shows the logger's size and switches; Cancel changes nothing, a
// size outside 1 to 2000000 is refused with a box while the dialog stays open, and OK with a valid
// size applies it and marks the settings modified.
TEST_F(WindowChromeTest, OutputConfigurationRefusesSizesOutOfRangeAndAppliesSwitches)
{
    COutputLogger& logger = m_pApp->GetLogger();
    logger.SetMaxLogSize(1024);
    // Clearing the modified flag first lets the test tell that the OK below, and nothing earlier,
    // set it.
    m_pApp->GetSettings().SetModified(0);
    // Cancel changes nothing.
    OnNextModal([&](QWidget* w) {
        auto* pDlg = DialogOf<COutputConfigDlg>(w);
        ASSERT_NE(pDlg, nullptr);
        CString str;
        // Field 5383 starts at the logger's 1024, and both switches start checked.
        pDlg->GetDlgItemText(5383, str);
        EXPECT_EQ(str.str(), "1024");
        EXPECT_EQ(pDlg->IsDlgButtonChecked(5384), 1u);
        EXPECT_EQ(pDlg->IsDlgButtonChecked(5385), 1u);
        pDlg->SetDlgItemText(5383, "77");
        pDlg->CheckDlgButton(5384, 0);
        pDlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    Frame().SendMessage(WM_COMMAND, ID_MESSAGE_VIEW_CONFIG, 0);
    EXPECT_EQ(logger.GetMaxLogSize(), 1024);
    EXPECT_TRUE(logger.GetAddDate());
    EXPECT_EQ(m_pApp->GetSettings().IsModified(), 0);

    OnNextModal([&](QWidget* w) {
        auto* pDlg = DialogOf<COutputConfigDlg>(w);
        ASSERT_NE(pDlg, nullptr);
        Shot(w, "output-configuration.png");
        // 0 and 2000001 lie one step outside each end of the range, so each OK leaves the dialog
        // visible and adds one box, two in all.
        for (const char* psz : {"0", "2000001"}) {
            pDlg->SetDlgItemText(5383, psz);
            pDlg->SendMessage(WM_COMMAND, IDOK, 0);
            EXPECT_TRUE(w->isVisible()) << psz;
        }
        EXPECT_EQ(BoxCount("Enter a number between 1 and 2000000."), 2);
        // 2000000 is the top of the range and is accepted; clearing the switch at 5384 is what
        // turns the date off below, while the level stays on.
        pDlg->SetDlgItemText(5383, "2000000");
        pDlg->CheckDlgButton(5384, 0);
        pDlg->SendMessage(WM_COMMAND, IDOK, 0);
    });
    Frame().SendMessage(WM_COMMAND, ID_MESSAGE_VIEW_CONFIG, 0);
    EXPECT_EQ(logger.GetMaxLogSize(), 2000000);
    EXPECT_FALSE(logger.GetAddDate());
    EXPECT_TRUE(logger.GetAddLevel());
    EXPECT_EQ(m_pApp->GetSettings().IsModified(), 1);
    // The next log line carries no date.
    logger.WriteMessage("after the change", 2);
    // The log file in the configuration directory is read back, and the last place the new message
    // appears is found.
    const std::string strLog = ReadFile(std::filesystem::path(m_pApp->GetConfigDirectory()) / "Tarvic.log");
    const auto nAt = strLog.rfind("after the change");
    ASSERT_NE(nAt, std::string::npos);
    // The newline before the message marks the start of its line; with none, the message sits on
    // the first line, which starts at 0.
    const auto nLine = strLog.rfind('\n', nAt);
    const std::string strLine = strLog.substr(nLine == std::string::npos ? 0 : nLine + 1);
    // The line must begin with the level text, so nothing such as a date comes before it.
    EXPECT_EQ(strLine.rfind("Information", 0), 0u) << strLine;
}

// ReadBitmap must refuse a damaged file from its headers, giving an error text and a null image;
// each bad copy below changes one thing in a good 64 by 40 file.
TEST(StartWindowBitmap, HeadersAreCheckedBeforeAnyPixel)
{
    const QByteArray good = Bitmap(64, 40);
    EXPECT_EQ(CStartWindow::ReadBitmap(good).size(), QSize(64, 40));
    QByteArray huge = good;
    // Offsets 18 and 22 are the BMP width and height; 100000 by 100000 pixels needs far more data
    // than the file holds.
    Put32(huge, 18, 100000);
    Put32(huge, 22, 100000);
    QByteArray negative = good;
    // As a signed 32-bit height this is the most negative value, which has no positive counterpart
    // in 32 bits.
    Put32(negative, 22, 0x80000000u);
    QByteArray offset = good;
    // Offset 10 holds where the pixel data begins; this value lies far past the end of the file.
    Put32(offset, 10, 0xFFFFFFF0u);
    QByteArray info = good;
    // Offset 14 holds the size of the information header; the largest 32-bit value cannot fit in
    // the file.
    Put32(info, 14, 0xFFFFFFFFu);
    QByteArray magic = good;
    magic[0] = 'X';
    struct { const char* pszName; QByteArray data; } bad[] = {
        {"empty", QByteArray()},
        {"header only", good.left(30)},
        {"truncated pixels", good.left(good.size() - 10)},
        {"huge", huge},
        {"most negative height", negative},
        {"offset past end", offset},
        {"information header size", info},
        {"magic", magic},
    };
    for (const auto& c : bad) {
        CString strError;
        // Each bad case must give both a null image and a non-empty error, so a silent failure
        // fails the test as well.
        EXPECT_TRUE(CStartWindow::ReadBitmap(c.data, &strError).isNull()) << c.pszName;
        EXPECT_FALSE(strError.IsEmpty()) << c.pszName;
    }
}

// The splash shows only when enabled and when its picture exists in the install folder; a second
// show keeps the first window, and the first key press anywhere hides it and is swallowed.
TEST_F(WindowChromeTest, SplashShowsOnceHidesOnAKeyAndNeedsItsPicture)
{
    // The install folder is passed with a trailing separator.
    const CString strInstall = (m_pathInstall.string() + "/").c_str();
    // Disabled, or enabled without a picture: nothing.
    CStartWindow::ShowStartWindow(nullptr, strInstall, "Title", "V1.0");
    EXPECT_EQ(CStartWindow::GetStartWindow(), nullptr);
    CStartWindow::EnableStartWindow(TRUE);
    CStartWindow::ShowStartWindow(nullptr, strInstall, "Title", "V1.0");
    EXPECT_EQ(CStartWindow::GetStartWindow(), nullptr);

    QByteArray data = Bitmap(480, 300);
    QFile file(QString::fromStdString((m_pathInstall / "splashscreen.bmp").string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    // With the picture in place the window appears, taking the picture's size of 480 by 300.
    CStartWindow::ShowStartWindow(nullptr, strInstall, m_pApp->GetTitle(), m_pApp->GetVersionText());
    QWidget* pFirst = CStartWindow::GetStartWindow();
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst->size(), QSize(480, 300));
    // A second show while one is up makes no new window, so "Other" is never drawn.
    CStartWindow::ShowStartWindow(nullptr, strInstall, "Other", "V9.9");
    EXPECT_EQ(CStartWindow::GetStartWindow(), pFirst);
    Shot(pFirst, "splash.png");
    // The title is written in black at (50, 120).
    const QImage shot = pFirst->grab().toImage();
    bool bBlack = false;
    // Scans 150 by 22 pixels from (50, 120) for any dark pixel; the picture's own colour is light,
    // so only drawn text can be darker than lightness 60.
    for (int y = 120; y < 142 && !bBlack; ++y)
        for (int x = 50; x < 200 && !bBlack; ++x)
            bBlack = shot.pixelColor(x, y).lightness() < 60;
    EXPECT_TRUE(bBlack);
    // A key press anywhere hides it and goes no further.
    bool bPassed = false;
    // A bare widget that records whether a key press reached it, to see whether the start window's
    // filter let the key through.
    struct CProbe : QWidget
    {
        bool* p;
        explicit CProbe(bool* pb) : p(pb) {}
        void keyPressEvent(QKeyEvent*) override { *p = true; }
    } probe(&bPassed);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    // Sent to the probe rather than to the splash: while the splash is up, key presses bound for
    // any window are caught.
    QApplication::sendEvent(&probe, &key);
    EXPECT_FALSE(bPassed);
    EXPECT_EQ(CStartWindow::GetStartWindow(), nullptr);
    // Once gone, keys reach their windows again.
    QApplication::sendEvent(&probe, &key);
    EXPECT_TRUE(bPassed);
    // With no start window the filter returns false, letting the event through.
    EXPECT_FALSE(CStartWindow::FilterStartWindowMessage(&key));
}
