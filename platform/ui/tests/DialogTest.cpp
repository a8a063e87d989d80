/*
 * Tests of the dialog layer: templates read from JSON into a registry kept per module, found by
 * id, and built into Qt windows as modal, modeless or child dialogs. The fixture loads kDialogs
 * before each test, so ids 9101 and 9102 are there when a test begins. Tests read templates back,
 * feed malformed JSON, register templates by hand, and drive dialogs through DoModal, Create and
 * DestroyWindow. CTimedDialog counts its init, timer, OK and cancel calls so a test can check
 * which of them the dialog made. Its timer ends a modal dialog on the third tick, so DoModal
 * returns without a user.
 */
#include "UiTestSupport.h"

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <string>
#include <typeinfo>
#include <utility>

#include <gtest/gtest.h>

namespace {

// Item styles come in three forms: names, a hex string and a plain number. Dialog 9101 has a popup
// with four items, the last one hidden through "NOT WS_VISIBLE". Dialog 9102 is a child page with
// a single edit.
const char* kDialogs = R"({
  "format": "tarvic-dialogs", "version": 1,
  "dialogs": [
    {"id": 9101, "title": "Modal", "size": [160, 60],
     "font": {"face": "MS Sans Serif", "size": 8},
     "style": ["WS_POPUP", "WS_CAPTION", "WS_SYSMENU", "DS_MODALFRAME", "DS_SETFONT"],
     "controls": [
       {"id": 1, "class": "BUTTON", "text": "OK", "style": ["BS_DEFPUSHBUTTON", "WS_TABSTOP"], "rect": [100, 5, 50, 14]},
       {"id": 2, "class": "BUTTON", "text": "Cancel", "style": "0x50010000", "rect": [100, 22, 50, 14]},
       {"id": 300, "class": "COMBOBOX", "style": ["CBS_DROPDOWNLIST", "WS_TABSTOP"], "rect": [5, 5, 80, 100]},
       {"id": 301, "class": "STATIC", "text": "hidden", "style": ["NOT WS_VISIBLE"], "rect": [5, 30, 80, 8]}
     ]},
    {"id": 9102, "title": "Page", "size": [100, 40], "style": ["WS_CHILD"],
     "controls": [{"id": 400, "class": "EDIT", "style": 1342242944, "rect": [2, 2, 60, 12]}]}
  ]
})";

// A dialog that records each override it enters, so tests can check the calls the dialog made and
// their results.
class CTimedDialog : public CDialog
{
public:
    explicit CTimedDialog(UINT nID) : CDialog(nID) {}
    // When set, OnInitDialog ends the dialog with IDCANCEL and starts no timer, so m_nTicks stays
    // 0.
    bool m_bEndInInit = false;
    int m_nTicks = 0;
    int m_nInit = 0;
    int m_nOk = 0;
    int m_nCancel = 0;
    // When set, OnCancel only counts and skips the base call, so the dialog stays open.
    bool m_bRefuseCancel = false;
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        ++m_nInit;
        if (m_bEndInInit)
            EndDialog(IDCANCEL);
        else
            SetTimer(1, 5);
        return TRUE;
    }
    void OnTimer(UINT_PTR) override
    {
        // The counter is incremented first, so the third tick sees 3 and ends the dialog with 77,
        // which DoModal returns.
        if (++m_nTicks == 3)
            EndDialog(77);
    }
    void OnOK() override
    {
        ++m_nOk;
        CDialog::OnOK();
    }
    void OnCancel() override
    {
        ++m_nCancel;
        // The count is kept even when the cancel is refused, so tests can see that Escape and the
        // close box each asked.
        if (!m_bRefuseCancel)
            CDialog::OnCancel();
    }
};

class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApp();
        CString strError;
        // An ASSERT in SetUp stops the test, with the loader's message, when kDialogs no longer
        // loads.
        ASSERT_TRUE(CDialogTemplates::LoadJson(AfxGetThisInstance(), kDialogs, &strError)) << strError.GetString();
    }
};

TEST_F(DialogTest, TemplatesAreReadWithTheirItems)
{
    ST_DLG_TEMPLATE tpl;
    ASSERT_TRUE(CDialogTemplates::Find(AfxGetThisInstance(), 9101, tpl));
    EXPECT_EQ(CString("Modal"), tpl.strTitle);
    ASSERT_EQ(4u, tpl.items.size());
    // A style given as a list of names gets WS_CHILD and WS_VISIBLE added for items.
    EXPECT_EQ(DWORD(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON), tpl.items[0].dwStyle);
    // A style given as a hex string is taken as it stands, with nothing added.
    EXPECT_EQ(DWORD(0x50010000), tpl.items[1].dwStyle);
    // "NOT WS_VISIBLE" takes WS_VISIBLE out of the added defaults, leaving only WS_CHILD.
    EXPECT_EQ(DWORD(WS_CHILD), tpl.items[3].dwStyle);
    EXPECT_EQ(100, tpl.items[0].x);
    // rect is x, y, cx, cy, so [100, 5, 50, 14] gives x 100 and cy 14.
    EXPECT_EQ(14, tpl.items[0].cy);
    ASSERT_TRUE(CDialogTemplates::Find(AfxGetThisInstance(), 9102, tpl));
    // The plain number 1342242944 is 0x50010080, also taken as it stands.
    EXPECT_EQ(DWORD(0x50010080), tpl.items[0].dwStyle);
    EXPECT_FALSE(CDialogTemplates::Find(AfxGetThisInstance(), 4711, tpl));
}

TEST_F(DialogTest, BadTemplatesAreRefusedWithTheirPlaceAndRegisterNothing)
{
    struct Case {
        const char* pszJson;
        const char* pszError;
    };
    // Each case pairs broken JSON with a piece of the error it must produce, naming the place
    // where the error is.
    const Case cases[] = {
        {R"({"format": "tarvic-dialogs", "version": 1, "dialogs": [)", "offset"},
        {R"([1, 2])", "must be an object"},
        {R"({"format": "other", "version": 1, "dialogs": []})", "\"format\""},
        {R"({"format": "tarvic-dialogs", "version": 2, "dialogs": []})", "\"version\""},
        {R"({"format": "tarvic-dialogs", "version": 1, "dialogs": [{"id": 0, "size": [1, 1]}]})", "dialog 0: \"id\""},
        {R"({"format": "tarvic-dialogs", "version": 1, "dialogs": [{"id": 7001, "size": [1]}]})", "\"size\""},
        {R"({"format": "tarvic-dialogs", "version": 1, "dialogs": [{"id": 7001, "size": [1, 1], "colour": 3}]})",
         "unknown key \"colour\""},
        {R"({"format": "tarvic-dialogs", "version": 1, "dialogs": [{"id": 7001, "size": [1, 1],
            "controls": [{"id": 5, "class": "EDIT", "rect": [0, 0, -4, 5]}]}]})", "control 0: \"rect\""},
        {R"({"format": "tarvic-dialogs", "version": 1, "dialogs": [{"id": 7001, "size": [1, 1],
            "controls": [{"id": 5, "class": "EDIT", "style": ["WS_NOSUCH"], "rect": [0, 0, 4, 5]}]}]})",
         "unknown style \"WS_NOSUCH\""},
        {R"({"format": "tarvic-dialogs", "version": 1, "dialogs": [{"id": 7001, "size": [1, 1],
            "controls": [{"id": 5, "class": "EDIT", "style": 1.5, "rect": [0, 0, 4, 5]}]}]})", "whole number"},
        {R"({"format": "tarvic-dialogs", "version": 1, "dialogs": [{"id": 7001, "size": [1, 1]},
            {"id": 7001, "size": [2, 2]}]})", "appears twice"},
        {R"({"format": "tarvic-dialogs", "version": 1, "dialogs": [{"id": 7001, "size": [1, 1], "font": {"face": "X"}}]})",
         "\"font\""},
    };
    for (const Case& c : cases) {
        CString strError;
        EXPECT_FALSE(CDialogTemplates::LoadJson(AfxGetThisInstance(), c.pszJson, &strError)) << c.pszJson;
        EXPECT_NE(-1, strError.Find(c.pszError)) << strError.GetString();
        ST_DLG_TEMPLATE tpl;
        // Nothing with id 7001 is registered after any failed load. In the "appears twice" case
        // the first 7001 is valid on its own, yet it is not kept either.
        EXPECT_FALSE(CDialogTemplates::Find(AfxGetThisInstance(), 7001, tpl));
    }
    CString strError;
    // A file that cannot be read fails before any parsing.
    EXPECT_FALSE(CDialogTemplates::LoadFile(AfxGetThisInstance(), "/nonexistent/dialogs.json", &strError));
    EXPECT_NE(-1, strError.Find("cannot read"));
}

TEST_F(DialogTest, AnItemOfAnUnknownClassFailsTheDialog)
{
    ST_DLG_TEMPLATE tpl;
    tpl.nID = 9150;
    tpl.cx = 50;
    tpl.cy = 50;
    tpl.dwStyle = WS_POPUP;
    ST_DLG_ITEM item;
    item.nID = 10;
    item.strClass = "NoSuchClass";
    item.dwStyle = WS_CHILD | WS_VISIBLE;
    tpl.items.push_back(item);
    // Registration succeeds here; the unknown class only fails later, when the window is built.
    CDialogTemplates::Register(AfxGetThisInstance(), tpl);
    CDialog dlg(9150);
    // A template with an item of an unknown class fails: DoModal returns -1 and Create returns
    // false.
    EXPECT_EQ(-1, dlg.DoModal());
    EXPECT_FALSE(dlg.Create(9150));
    CDialog missing(4712);
    // An id never registered also gives -1.
    EXPECT_EQ(-1, missing.DoModal());
}

// One id registered by three modules is three templates, each found under its owner. A window finds its
// class's module's, else its base class's module's, else the one template of the id; of two other modules'
// it takes neither.
TEST_F(DialogTest, EachModuleFindsItsOwnTemplateOfAnId)
{
    class COwnDialog : public CDialog
    {
    public:
        COwnDialog() : CDialog(9170) {}
    };
    const HINSTANCE hTest = AfxGetThisInstance();
    // The module that holds CDialog's type, and the module of Qt's QObject.
    const HINSTANCE hLayer = AfxGetModuleInstance(&typeid(CDialog));
    const HINSTANCE hOther = AfxGetModuleInstance(&typeid(QObject));
    // These asserts make sure the layer's module differs from the test's and from Qt's.
    ASSERT_NE(hTest, hLayer);
    ASSERT_NE(hOther, hLayer);
    const auto titled = [](const char* pszTitle) {
        ST_DLG_TEMPLATE tpl;
        tpl.nID = 9170;
        tpl.strTitle = pszTitle;
        tpl.cx = 60;
        tpl.cy = 30;
        tpl.dwStyle = WS_POPUP | WS_CAPTION;
        return tpl;
    };
    // Reports which template the dialog would use, or "(none)" when its lookup finds nothing.
    const auto title = [](const CDialog& dlg) {
        ST_DLG_TEMPLATE tpl;
        return dlg.FindTemplate(9170, tpl) ? std::string(tpl.strTitle.GetString()) : std::string("(none)");
    };
    const std::pair<HINSTANCE, const char*> owners[] = {{hTest, "test"}, {hLayer, "layer"}, {hOther, "other"}};
    // The same id goes in three times, once under each module.
    for (const auto& [hOwner, pszTitle] : owners)
        CDialogTemplates::Register(hOwner, titled(pszTitle));
    for (const auto& [hOwner, pszTitle] : owners) {
        ST_DLG_TEMPLATE tpl;
        ASSERT_TRUE(CDialogTemplates::Find(hOwner, 9170, tpl));
        EXPECT_STREQ(tpl.strTitle.GetString(), pszTitle);
    }
    COwnDialog own;
    CDialog plain(9170);
    // COwnDialog's type lives in the test module, so it gets "test". A plain CDialog's type lives
    // in the layer, so it gets "layer".
    EXPECT_EQ(title(own), "test");
    EXPECT_EQ(title(plain), "layer");
    // The code that makes the window names the module of its template.
    plain.SetTemplateModule(hOther);
    EXPECT_EQ(title(plain), "other");
    // A null module hands the lookup back to the class-based order.
    plain.SetTemplateModule(nullptr);

    EXPECT_TRUE(CDialogTemplates::Remove(hTest, 9170));
    // Without the test module's template, COwnDialog falls back to its base class's module.
    EXPECT_EQ(title(own), "layer");
    EXPECT_TRUE(CDialogTemplates::Remove(hLayer, 9170));
    // Only "other" is left, and the single template of the id is found whatever its module.
    EXPECT_EQ(title(own), "other");
    // Two templates of the id, in modules that are not the window's: neither.
    CDialogTemplates::Register(hTest, titled("test"));
    EXPECT_EQ(title(plain), "(none)");
    {
        // Should a template be found after all, the dialog that opens would wait for a user: it is
        // ended at once, and the failure named.
        bool bOpened = false;
        // Polls for a modal window, so a dialog that opens by mistake cannot block the test
        // forever.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget() != nullptr && !bOpened) {
                bOpened = true;
                // bOpened keeps EndDialog to the first sighting. IDABORT makes DoModal return.
                plain.EndDialog(IDABORT);
            }
        });
        watch.start(10);
        EXPECT_EQ(-1, plain.DoModal());
        EXPECT_FALSE(bOpened) << "the window without a template of its own opened one of two other modules'";
    }
    // COwnDialog again finds its own module's template, which is back in the registry.
    EXPECT_EQ(title(own), "test");
    // The registry outlives the test, so the templates of id 9170 are taken out here.
    CDialogTemplates::Remove(hTest, 9170);
    CDialogTemplates::Remove(hOther, 9170);
}

TEST_F(DialogTest, ModalDialogRunsItsTimerUntilEndDialog)
{
    CTimedDialog dlg(9101);
    // The timer's third tick ends the dialog with 77, and that value is what DoModal returns.
    EXPECT_EQ(77, dlg.DoModal());
    EXPECT_EQ(1, dlg.m_nInit);
    EXPECT_EQ(3, dlg.m_nTicks);
    // After DoModal returns, the window no longer exists.
    EXPECT_FALSE(dlg.IsWindow());
}

// When the dialog ends, the control that had the keyboard before it has it again (Up, Down and Space
// reach the tree again after a sheet or About).
TEST_F(DialogTest, TheKeyboardGoesBackToTheControlThatHadItBefore)
{
    QWidget window;
    // A second edit gives the focus another place it could wrongly land.
    auto* pFirst = new QLineEdit(&window);
    auto* pSecond = new QLineEdit(&window);
    pSecond->move(0, 40);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    pSecond->setFocus();
    // The focus change takes effect only once events are processed.
    QApplication::processEvents();
    ASSERT_EQ(pSecond, QApplication::focusWidget());
    CTimedDialog dlg(9101);
    EXPECT_EQ(77, dlg.DoModal());
    // Events run again so the focus can come back before it is checked.
    QApplication::processEvents();
    EXPECT_EQ(pSecond, QApplication::focusWidget());
    (void)pFirst;
}

TEST_F(DialogTest, EndDialogDuringInitialisationReturnsWithoutShowing)
{
    CTimedDialog dlg(9101);
    dlg.m_bEndInInit = true;
    // DoModal returns the code given to EndDialog inside OnInitDialog.
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_EQ(0, dlg.m_nTicks);
}

TEST_F(DialogTest, EscapeAndTheCloseBoxAskOnCancelWhichMayRefuse)
{
    CTimedDialog dlg(9101);
    dlg.m_bRefuseCancel = true;
    ASSERT_TRUE(dlg.Create(9101));
    // Stops the timer OnInitDialog started, so the third tick does not end the dialog during the
    // test.
    dlg.KillTimer(1);
    dlg.ShowWindow(SW_SHOW);
    dlg.m_hWnd->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.m_hWnd));
    QTest::keyClick(dlg.m_hWnd, Qt::Key_Escape);
    // Escape reaches OnCancel; the refusal keeps the dialog visible.
    EXPECT_EQ(1, dlg.m_nCancel);
    EXPECT_TRUE(dlg.IsWindowVisible());
    dlg.m_hWnd->close();
    EXPECT_EQ(2, dlg.m_nCancel);
    EXPECT_TRUE(dlg.IsWindowVisible());
    // Return is IDOK, whatever has the focus.
    dlg.GetDlgItem(IDCANCEL)->SetFocus();
    // Return sent to the focused Cancel button still goes to OnOK.
    QTest::keyClick(dlg.GetDlgItem(IDCANCEL)->m_hWnd, Qt::Key_Return);
    EXPECT_EQ(1, dlg.m_nOk);
    // The base OnOK hides this modeless dialog.
    EXPECT_FALSE(dlg.IsWindowVisible());
    EXPECT_TRUE(dlg.DestroyWindow());
    // A second DestroyWindow fails because the window is already gone.
    EXPECT_FALSE(dlg.DestroyWindow());
}

TEST_F(DialogTest, NextDialogControlMovesTheFocusToANamedOrTheNextItem)
{
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(9101));
    dlg.ShowWindow(SW_SHOW);
    dlg.m_hWnd->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.m_hWnd));
    QWidget* pCancel = dlg.GetDlgItem(IDCANCEL)->m_hWnd;
    QWidget* pCombo = dlg.GetDlgItem(300)->m_hWnd;

    // With lParam set, wParam names the item.
    dlg.SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pCombo), 1);
    EXPECT_EQ(pCombo, QApplication::focusWidget());
    // Items are in template order, OK, Cancel, combo, then the hidden static. Going back from the
    // combo lands on Cancel, and going forward returns to the combo.
    dlg.PrevDlgCtrl();
    EXPECT_EQ(pCancel, QApplication::focusWidget());
    dlg.NextDlgCtrl();
    EXPECT_EQ(pCombo, QApplication::focusWidget());
    dlg.DestroyWindow();
}

TEST_F(DialogTest, ModelessDialogAndChildPageKeepTheirItems)
{
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(9101));
    // A dialog made by Create is modeless.
    EXPECT_FALSE(dlg.IsModal());
    CWnd* pCombo = dlg.GetDlgItem(300);
    ASSERT_NE(nullptr, pCombo);
    // The combo box keeps its own height, not the height of its open list.
    EXPECT_LT(pCombo->m_hWnd->height(), 60);
    // The item marked "NOT WS_VISIBLE" is hidden in its dialog.
    EXPECT_FALSE(dlg.GetDlgItem(301)->m_hWnd->isVisibleTo(dlg.m_hWnd));
    EXPECT_TRUE(dlg.GetDlgItem(IDOK)->m_hWnd->isVisibleTo(dlg.m_hWnd));
    EXPECT_EQ(CString(WC_DIALOG), dlg.GetClassName());

    CDialog page;
    // With a parent, the WS_CHILD template 9102 becomes a page inside dlg rather than a window of
    // its own.
    ASSERT_TRUE(page.Create(9102, &dlg));
    EXPECT_FALSE(page.m_hWnd->isWindow());
    EXPECT_EQ(&dlg, page.GetParent());
    ASSERT_NE(nullptr, page.GetDlgItem(400));
    // GetDlgItem finds only the dialog's own items, not those of a page inside it.
    EXPECT_EQ(nullptr, dlg.GetDlgItem(400));
    EXPECT_EQ(CString(WC_DIALOG), page.GetClassName());
    dlg.DestroyWindow();
    // Destroying the parent destroys the page as well.
    EXPECT_FALSE(page.IsWindow());
}

TEST_F(DialogTest, DataExchangeAttachesControlsOnce)
{
    class CExchangeDialog : public CDialog
    {
    public:
        CExchangeDialog() : CDialog(9101) {}
        CComboBox m_combo;
        CButton m_ok;
        int m_nRuns = 0;
        void DoDataExchange(CDataExchange* pDX) override
        {
            ++m_nRuns;
            DDX_Control(pDX, 300, m_combo);
            DDX_Control(pDX, IDOK, m_ok);
        }
    } dlg;
    ASSERT_TRUE(dlg.Create(9101));
    EXPECT_TRUE(dlg.m_combo.IsWindow());
    // Create ran the exchange once and UpdateData runs it again, making 2. The controls stay
    // attached after the second run.
    EXPECT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(2, dlg.m_nRuns);
    // The combo starts empty, so the first string gets index 0.
    EXPECT_EQ(0, dlg.m_combo.AddString("one"));
    EXPECT_EQ(1, dlg.m_combo.GetCount());
    dlg.DestroyWindow();
    // Destroying the dialog detaches the member control.
    EXPECT_FALSE(dlg.m_combo.IsWindow());
}

} // namespace
