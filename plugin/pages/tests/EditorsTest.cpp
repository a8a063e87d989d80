// The numeric editor and the address control: in a list cell and in a dialog.
#include "ParamListFixture.h"

#include "pages/controls/MFCCtrlEditNumeric.h"
#include "pages/controls/MFCMaskAddr.h"

#include "vantor/AppParamAddress.h"

#include "platform/ui/Clipboard.h"

#include <QPushButton>
#include <QWheelEvent>

namespace {

// The fixture adds "Word", a VT_UI2 parameter with range 5..4000 and value 10, shown in decimal,
// to the list's group under "WORD" before each test opens the list.
class CNumericEditorTest : public CParamListTest
{
protected:
    void SetUp() override
    {
        CParamListTest::SetUp();
        // A 16-bit value, offered in decimal, hexadecimal and octal.
        m_pWord = new CAppParamNumeric("Word");
        m_pWord->SetType(VT_UI2);
        CAppVariant vMin;
        vMin = static_cast<USHORT>(5);
        CAppVariant vMax;
        vMax = static_cast<USHORT>(4000);
        m_pWord->SetMinValue(vMin);
        m_pWord->SetMaxValue(vMax);
        m_pWord->SetValue(static_cast<WORD>(10));
        m_pGroup->SetAt("WORD", m_pWord);
        m_pWord->SetBase(CAppTools::EN_BASE_DEC, &m_resources);
    }

    // Installs default sheet handlers and opens the in-place editor on column 1 of Word's row. The
    // bases are limited only when nBases is not 0. Returns null when the in-place editor is
    // missing or is not a numeric editor.
    CMFCCtrlEditNumeric* OpenEditor(UINT nBases)
    {
        m_nBases = nBases;
        CAppResources::ST_SHEET_HANDLERS handlers;
        CAppResources::SetSheetHandlers(handlers);
        m_list.EditSubItem(RowOf(m_pWord), 1);
        auto* pEdit = dynamic_cast<CMFCCtrlEditNumeric*>(Editor(CMFCCtrlList::ID_EDIT_INPLACE));
        if (pEdit != nullptr && nBases != 0)
            pEdit->SetValideBase(nBases);
        return pEdit;
    }

    // Reads the stored value, not the editor text, so a test can tell whether a commit happened.
    WORD Word()
    {
        WORD w = 0;
        m_pWord->GetValue(w);
        return w;
    }

    CAppParamNumeric* m_pWord = nullptr;
    UINT m_nBases = 0;
};

TEST_F(CNumericEditorTest, BaseButtonRewritesTheValue)
{
    Open();
    CMFCCtrlEditNumeric* pEdit = OpenEditor(CAppTools::EN_BASE_DEC | CAppTools::EN_BASE_HEX | CAppTools::EN_BASE_OCT);
    ASSERT_NE(nullptr, pEdit);
    // The base button's window is a QPushButton, so QTest can click it and read its caption.
    auto* pButton = qobject_cast<QPushButton*>(pEdit->GetBaseButton()->m_hWnd);
    ASSERT_NE(nullptr, pButton);
    EXPECT_TRUE(pButton->isEnabled());
    struct ST_STEP
    {
        const char* pszCaption;
        const char* pszText;
    } steps[] = {{"d", "10"}, {"h", "0x000A"}, {"o", "12"}, {"d", "10"}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        if (i != 0)
            QTest::mouseClick(pButton, Qt::LeftButton);
        EXPECT_EQ(steps[i].pszCaption, pButton->text().toStdString());
        EXPECT_EQ(steps[i].pszText, std::string(pEdit->GetWindowText().GetString()));
        if (i == 1)
            Shot(m_host.m_hWnd, "editor-numeric-hex");
    }
    // The focus went to the button and back: the edit is still open.
    EXPECT_EQ(pEdit, Editor(CMFCCtrlList::ID_EDIT_INPLACE));

    // An invalid text keeps its base and text on a click.
    QTest::mouseClick(pButton, Qt::LeftButton); // "h"
    // In hex, "0xZZ" cannot be read, so the next click keeps both the base "h" and the text, and
    // the editor reports an error.
    pEdit->SetWindowText("0xZZ");
    QTest::mouseClick(pButton, Qt::LeftButton);
    EXPECT_EQ("h", pButton->text().toStdString());
    EXPECT_EQ("0xZZ", std::string(pEdit->GetWindowText().GetString()));
    EXPECT_TRUE(pEdit->IsError());

    // A hexadecimal entry is stored with its base.
    pEdit->SetWindowText("0x0020");
    // Enter commits 0x0020 as 32 and leaves the list's in-place base at hexadecimal.
    QTest::keyClick(pEdit->m_hWnd, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(nullptr, Editor(CMFCCtrlList::ID_EDIT_INPLACE));
    EXPECT_EQ(32, Word());
    EXPECT_EQ(CAppTools::EN_BASE_HEX, m_list.GetInPlaceBase());
}

TEST_F(CNumericEditorTest, DecimalAloneDisablesTheButton)
{
    Open();
    // With decimal the only allowed base, the button is disabled and still shows "d".
    CMFCCtrlEditNumeric* pEdit = OpenEditor(CAppTools::EN_BASE_DEC);
    ASSERT_NE(nullptr, pEdit);
    EXPECT_FALSE(pEdit->GetBaseButton()->IsWindowEnabled());
    EXPECT_EQ("d", std::string(pEdit->GetBaseButton()->GetWindowText().GetString()));
}

TEST_F(CNumericEditorTest, ARefusedValueKeepsTheEditorOpen)
{
    Open();
    CMFCCtrlEditNumeric* pEdit = OpenEditor(0);
    ASSERT_NE(nullptr, pEdit);
    // 3 is below the minimum 5. Enter shows one box giving the range, keeps the editor open,
    // stores nothing and selects the refused text: selection 0..1 covers the single "3".
    pEdit->SetWindowText("3");
    QTest::keyClick(pEdit->m_hWnd, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_EQ("The value must be included in the [5,4000] interval", m_boxes[0]);
    EXPECT_EQ(pEdit, Editor(CMFCCtrlList::ID_EDIT_INPLACE));
    EXPECT_EQ(10, Word());
    int nStart = -1;
    int nEnd = -1;
    pEdit->GetSel(nStart, nEnd);
    EXPECT_EQ(0, nStart);
    EXPECT_EQ(1, nEnd);
    // The user was told once: leaving the editor (another row, OK) closes it without telling again.
    m_list.SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(1u, m_boxes.size());
    EXPECT_EQ(nullptr, Editor(CMFCCtrlList::ID_EDIT_INPLACE));
    EXPECT_EQ(10, Word());
    // Another refused text, typed after the refusal, is told when the editor is left.
    pEdit = OpenEditor(0);
    ASSERT_NE(nullptr, pEdit);
    pEdit->SetWindowText("3");
    QTest::keyClick(pEdit->m_hWnd, Qt::Key_Return);
    pEdit->SetWindowText("4");
    m_list.SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(3u, m_boxes.size());
    EXPECT_EQ(10, Word());
}

TEST_F(CNumericEditorTest, EscapeWheelAndAnUnchangedEnterStoreNothing)
{
    Open(1);
    using Action = std::function<void(CMFCCtrlEditNumeric*)>;
    // Escape, a wheel turn over the editor, and Enter on unchanged text must each close the editor
    // with no value stored, no note and no box.
    const Action actions[] = {
        [](CMFCCtrlEditNumeric* p) {
            p->SetWindowText("77");
            QTest::keyClick(p->m_hWnd, Qt::Key_Escape);
        },
        [](CMFCCtrlEditNumeric* p) {
            p->SetWindowText("77");
            // An angle delta of 120 on the vertical axis is one wheel notch.
            QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(p->m_hWnd, &wheel);
        },
        [](CMFCCtrlEditNumeric* p) { QTest::keyClick(p->m_hWnd, Qt::Key_Return); },
    };
    for (const auto& action : actions) {
        CMFCCtrlEditNumeric* pEdit = OpenEditor(0);
        ASSERT_NE(nullptr, pEdit);
        action(pEdit);
        QApplication::processEvents();
        EXPECT_EQ(nullptr, Editor(CMFCCtrlList::ID_EDIT_INPLACE));
        EXPECT_EQ(10, Word());
        EXPECT_TRUE(m_host.m_notes.empty());
        EXPECT_TRUE(m_boxes.empty());
    }
    // A click elsewhere commits.
    CMFCCtrlEditNumeric* pEdit = OpenEditor(0);
    ASSERT_NE(nullptr, pEdit);
    pEdit->SetWindowText("77");
    // Moving focus to control 101 commits the typed 77 and adds exactly one note to the host.
    m_host.GetDlgItem(101)->SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(77, Word());
    EXPECT_EQ(1u, m_host.m_notes.size());
}

TEST_F(CNumericEditorTest, InADialogAnInvalidTextShowsTheErrorLook)
{
    ASSERT_TRUE(m_host.Create(IDD_LIST_HOST));
    m_host.ShowWindow(SW_SHOW);
    CMFCCtrlEditNumeric edit(TRUE, 10);
    ASSERT_TRUE(edit.SubclassDlgItem(102, &m_host));
    CAppVariant v;
    v = static_cast<USHORT>(10);
    // Sets the value 10 before the bases, and the click on the base button then shows it in hex as
    // "0x000A".
    edit.SetValue(v);
    edit.SetValideBase(CAppTools::EN_BASE_DEC | CAppTools::EN_BASE_HEX);
    QTest::mouseClick(qobject_cast<QPushButton*>(edit.GetBaseButton()->m_hWnd), Qt::LeftButton);
    EXPECT_EQ("0x000A", std::string(edit.GetWindowText().GetString()));
    edit.SetFocus();
    edit.SetSel(0, -1);
    // Typed over a full selection, "0xZZ" turns on the error state; "0x1F" below clears it, and
    // the last value reads 31.
    QTest::keyClicks(edit.m_hWnd, "0xZZ");
    QApplication::processEvents();
    EXPECT_TRUE(edit.IsError());
    Shot(m_host.m_hWnd, "numeric-error-look");
    edit.SetSel(0, -1);
    QTest::keyClicks(edit.m_hWnd, "0x1F");
    EXPECT_FALSE(edit.IsError());
    USHORT nValue = 0;
    CAppVariant vLast = edit.GetLastValue();
    // The last value is converted to VT_UI2 before uiVal is read, so the check does not rely on
    // the variant's stored type.
    vLast.ChangeType(VT_UI2, nullptr, TRUE);
    nValue = vLast.uiVal;
    EXPECT_EQ(31, nValue);
    // The edit lives on the stack while the dialog belongs to the fixture, so it is unsubclassed
    // before it goes out of scope.
    edit.UnsubclassWindow();
}

// --- the address control -------------------------------------------------------------

constexpr UINT IDD_ADDRESS_HOST = 20993;

// Three address controls, ids 1000 to 1002, sit 24 units apart and are made from the address
// window class; an OK button is beside them.
void RegisterAddressTemplate()
{
    ST_DLG_TEMPLATE tpl;
    tpl.nID = IDD_ADDRESS_HOST;
    tpl.strTitle = "Addresses";
    tpl.dwStyle = WS_POPUP | WS_CAPTION | DS_SETFONT;
    tpl.cx = 160;
    tpl.cy = 90;
    tpl.strFontFace = "MS Shell Dlg";
    tpl.nFontSize = 8;
    for (int i = 0; i < 3; ++i)
        tpl.items.push_back({1000 + i, CMFCMaskAddrCtl::kWindowClass, "", WS_VISIBLE | WS_TABSTOP, 0, 8,
                             8 + 24 * i, 110, 14});
    tpl.items.push_back({IDOK, "BUTTON", "OK", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 124, 8, 30, 14});
    CDialogTemplates::Register(AfxGetThisInstance(), tpl);
}

class CAddressTest : public CParamListTest
{
protected:
    void SetUp() override
    {
        CParamListTest::SetUp();
        // The beep handler becomes a counter for the test; the handler it replaces is kept and put
        // back in TearDown after the dialog is destroyed.
        m_previousBeep = CMFCMaskAddrCtl::SetBeepHandler([this] { ++m_nBeeps; });
    }
    void TearDown() override
    {
        m_dialog.DestroyWindow();
        CMFCMaskAddrCtl::SetBeepHandler(m_previousBeep);
        CParamListTest::TearDown();
    }

    // A dialog with three address controls placed by their window class.
    void OpenDialog()
    {
        RegisterAddressTemplate();
        ASSERT_TRUE(m_dialog.Create(IDD_ADDRESS_HOST));
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(m_controls[i]->SubclassDlgItem(1000 + i, &m_dialog));
        m_dialog.ShowWindow(SW_SHOW);
        QApplication::processEvents();
    }

    // Returns "bad" when GetAddress refuses; otherwise it returns the bytes joined by commas, such
    // as "192,168,1,10".
    std::string Bytes(CMFCMaskAddrCtl& ctl)
    {
        CByteArray arrBytes;
        if (!ctl.GetAddress(arrBytes))
            return "bad";
        std::string str;
        for (INT_PTR i = 0; i < arrBytes.GetSize(); ++i)
            str += (i ? "," : "") + std::to_string(arrBytes[i]);
        return str;
    }

    QWidget* Part(CMFCMaskAddrCtl& ctl, UINT n) { return ctl.GetPart(n)->m_hWnd; }

    // Types as a person does: each key goes where the focus is.
    static void TypeAtFocus(const char* pszText)
    {
        // The focus widget is looked up again for each character, so typing follows the control as
        // it moves from part to part.
        for (const char* p = pszText; *p != '\0'; ++p)
            QTest::keyClicks(QApplication::focusWidget(), QString(QChar(*p)));
    }

    CMFCMaskAddrWindowClass m_windowClass;
    CDialog m_dialog;
    CMFCMaskAddrCtl m_decimal;
    // The "%02X" format gives the two upper-case hex digits checked in
    // HexadecimalPartsTakeTwoUpperCaseDigits.
    CMFCMaskAddrCtl m_hex{4, '.', "%02X", 255};
    CMFCMaskAddrCtl m_third;
    CMFCMaskAddrCtl* m_controls[3] = {&m_decimal, &m_hex, &m_third};
    int m_nBeeps = 0;
    std::function<void()> m_previousBeep;
};

TEST_F(CAddressTest, TypingMovesFromPartToPart)
{
    OpenDialog();
    m_decimal.SetFocus();
    QApplication::processEvents();
    // Three digits fill part 0, and focus moves to part 1 with no dot typed.
    QTest::keyClicks(Part(m_decimal, 0), "192");
    EXPECT_EQ(Part(m_decimal, 1), QApplication::focusWidget());
    // A dot in an empty part stays; a minus beeps.
    QTest::keyClicks(Part(m_decimal, 1), ".");
    EXPECT_EQ(Part(m_decimal, 1), QApplication::focusWidget());
    QTest::keyClicks(Part(m_decimal, 1), "-");
    EXPECT_EQ(1, m_nBeeps);
    EXPECT_EQ("", std::string(m_decimal.GetPart(1)->GetWindowText().GetString()));
    // "168" fills part 1 and moves on. The following dot lands in the empty part 2 and stays. The
    // space after "1" moves to part 3, so the parts read 192,168,1,10.
    TypeAtFocus("168.1 10");
    EXPECT_EQ("192,168,1,10", Bytes(m_decimal));

    m_third.SetFocus();
    QApplication::processEvents();
    TypeAtFocus("1.2.3.4");
    EXPECT_EQ("1,2,3,4", Bytes(m_third));
    // Left at the start of a part goes back.
    m_third.GetPart(3)->SetSel(0, 0);
    QTest::keyClick(Part(m_third, 3), Qt::Key_Left);
    EXPECT_EQ(Part(m_third, 2), QApplication::focusWidget());
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(CAddressTest, BadPartsAreReportedAndTakeTheFocus)
{
    OpenDialog();
    CByteArray arrStart;
    for (BYTE b : {10, 0, 0, 1})
        arrStart.Add(b);
    m_decimal.SetAddress(arrStart);
    // 300 is above 255 and an empty part is missing; each read fails and shows its own box, in
    // that order.
    m_decimal.GetPart(2)->SetWindowText("300");
    CByteArray arrBytes;
    EXPECT_FALSE(m_decimal.GetAddress(arrBytes));
    m_decimal.GetPart(2)->SetWindowText("");
    EXPECT_FALSE(m_decimal.GetAddress(arrBytes));
    ASSERT_EQ(2u, m_boxes.size());
    EXPECT_EQ("300 is not a valid entry.  Please specify a value between 0 and  255  for this field.", m_boxes[0]);
    EXPECT_EQ("A value is missing in the address.", m_boxes[1]);
    EXPECT_EQ(Part(m_decimal, 2), QApplication::focusWidget());
    CMFCMaskAddrCtl::ST_ADDRESS address{};
    // With wParam FALSE the message reads without a box. dwBadPart is 3 for the part GetPart(2)
    // returns, so it counts from 1.
    EXPECT_FALSE(m_decimal.SendMessage(CMFCMaskAddrCtl::WM_GETADDRESS, FALSE, reinterpret_cast<LPARAM>(&address)));
    EXPECT_EQ(3u, address.dwBadPart);
    EXPECT_EQ(2u, m_boxes.size()) << "no box without reporting";
}

// What the control shows is what it reads: a dot in the filled last part does nothing; only text after it,
// typed or pasted whole, is a fifth part, refused with the reason. Steps: typed text, "<BS>" Backspace,
// "^V" Ctrl+V of the text after it.
TEST_F(CAddressTest, TheAddressReadIsTheAddressShown)
{
    OpenDialog();
    const struct
    {
        const char* pszName;
        std::vector<const char*> steps;
        const char* pszShown;
        const char* pszRead; // "bad" with the box
        const char* pszBox;
    } cases[] = {
        {"trailing dot", {"10.78.0.10."}, "10.78.0.10", "10,78,0,10", nullptr},
        {"fifth part typed", {"1.2.3.4.5"}, "1.2.3.45", "bad", "The address has more than 4 parts."},
        {"fifth part taken back", {"1.2.3.4.5", "<BS>"}, "1.2.3.4", "1,2,3,4", nullptr},
        {"refused, then typed over", {"1.2.3.4.5", "<OK>", "4"}, "1.2.3.4", "1,2,3,4", nullptr},
        {"five parts pasted", {"^V1.2.3.4.5"}, "1.2.3.4", "bad", "The address has more than 4 parts."},
        {"four parts pasted", {"^V10.78.0.12"}, "10.78.0.12", "10,78,0,12", nullptr},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.pszName);
        CByteArray arrEmpty;
        for (int i = 0; i < 4; ++i)
            arrEmpty.Add(0);
        // Each case starts from empty parts, no boxes and focus on the control, so the cases do
        // not depend on one another.
        m_third.SetAddress(arrEmpty);
        for (UINT n = 0; n < 4; ++n)
            m_third.GetPart(n)->SetWindowText("");
        m_boxes.clear();
        m_third.SetFocus();
        QApplication::processEvents();
        for (const char* pszStep : test.steps) {
            const std::string strStep = pszStep;
            if (strStep == "<BS>") {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
            } else if (strStep == "<OK>") {
                // Reads once so the refusal box appears, then forgets it; only boxes raised by
                // later steps are compared.
                Bytes(m_third);
                m_boxes.clear();
            } else if (strStep.rfind("^V", 0) == 0) {
                // pszStep + 2 skips the "^V" marker, so the clipboard holds only the address text.
                SetClipboardText(pszStep + 2);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
            } else {
                TypeAtFocus(pszStep);
            }
        }
        std::string strShown;
        for (UINT n = 0; n < 4; ++n)
            strShown += (n > 0 ? "." : "") + std::string(m_third.GetPart(n)->GetWindowText().GetString());
        EXPECT_EQ(test.pszShown, strShown);
        EXPECT_EQ(test.pszRead, Bytes(m_third));
        EXPECT_EQ(test.pszBox ? std::vector<std::string>{test.pszBox} : std::vector<std::string>{}, m_boxes);
    }
    // Set by the program, the address is whole again.
    TypeAtFocus("1.2.3.4.5");
    CByteArray arrStart;
    for (BYTE b : {10, 0, 0, 1})
        arrStart.Add(b);
    m_third.SetAddress(arrStart);
    EXPECT_EQ("10,0,0,1", Bytes(m_third));
}

TEST_F(CAddressTest, HexadecimalPartsTakeTwoUpperCaseDigits)
{
    OpenDialog();
    m_hex.SetFocus();
    // Lower-case "c0" shows as "C0", and two digits fill the part and move focus on. 'G' is not a
    // hex digit, so it only beeps. "a801ff" then fills A8, 01 and FF, read as 168, 1 and 255.
    QTest::keyClicks(Part(m_hex, 0), "c0");
    EXPECT_EQ("C0", std::string(m_hex.GetPart(0)->GetWindowText().GetString()));
    EXPECT_EQ(Part(m_hex, 1), QApplication::focusWidget());
    QTest::keyClicks(Part(m_hex, 1), "G");
    EXPECT_EQ(1, m_nBeeps);
    TypeAtFocus("a801ff");
    EXPECT_EQ("192,168,1,255", Bytes(m_hex));

    // Enabled, disabled and read-only, side by side.
    CByteArray arrBytes;
    for (BYTE b : {172, 16, 0, 9})
        arrBytes.Add(b);
    m_decimal.SetAddress(arrBytes);
    m_third.SetAddress(arrBytes);
    // One control disabled and one read-only, with the hex control between them, for the
    // screenshot. Disabling the control disables its parts too.
    m_decimal.EnableWindow(FALSE);
    m_third.SendMessage(CMFCMaskAddrCtl::WM_SETREADONLY, TRUE, 0);
    QApplication::processEvents();
    Shot(m_dialog.m_hWnd, "address-disabled-hex-readonly");
    EXPECT_FALSE(m_decimal.GetPart(0)->IsWindowEnabled());
}

TEST_F(CAddressTest, InPlaceEscapeClickAndRefusal)
{
    auto* pAddress = new CAppParamAddress("IP address");
    CByteArray arrStart;
    for (BYTE b : {192, 168, 0, 1})
        arrStart.Add(b);
    pAddress->SetData(arrStart);
    m_pGroup->SetAt("IP", pAddress);
    // The address type's profile entry "SYS_VALID" is set before the list opens, so the address
    // row uses the test rule.
    ProfileOf("CAppParamAddress")->SetAt("SYS_VALID", new CAppParamValue("List Test"));
    Open();
    auto addressText = [&] { return std::string(m_list.GetItemText(RowOf(pAddress), 1).GetString()); };
    const std::string strStart = addressText();

    ASSERT_TRUE(m_list.EditSubItem(RowOf(pAddress), 1));
    auto* pCtl = dynamic_cast<CMFCMaskAddrCtl*>(Editor(CMFCCtrlList::ID_ADDRESS_INPLACE));
    ASSERT_NE(nullptr, pCtl);
    Shot(m_host.m_hWnd, "editor-address-open");
    pCtl->GetPart(3)->SetWindowText("77");
    // Escape closes the editor and leaves the row's text as it was.
    QTest::keyClick(pCtl->GetPart(3)->m_hWnd, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(nullptr, Editor(CMFCCtrlList::ID_ADDRESS_INPLACE));
    EXPECT_EQ(strStart, addressText());

    // The list commits an open edit as Enter does.
    ASSERT_TRUE(m_list.EditSubItem(RowOf(pAddress), 1));
    pCtl = dynamic_cast<CMFCMaskAddrCtl*>(Editor(CMFCCtrlList::ID_ADDRESS_INPLACE));
    ASSERT_NE(nullptr, pCtl);
    pCtl->GetPart(3)->SetWindowText("79");
    // CommitInPlaceEdit stores the open edit as Enter would, so byte 3 becomes 79.
    m_list.CommitInPlaceEdit();
    QApplication::processEvents();
    EXPECT_EQ(nullptr, Editor(CMFCCtrlList::ID_ADDRESS_INPLACE));
    EXPECT_EQ(79, pAddress->GetData()[3]);

    // Refused by the rule: the start address comes back.
    CListTestRule::s_bAcceptData = FALSE;
    ASSERT_TRUE(m_list.EditSubItem(RowOf(pAddress), 1));
    pCtl = dynamic_cast<CMFCMaskAddrCtl*>(Editor(CMFCCtrlList::ID_ADDRESS_INPLACE));
    ASSERT_NE(nullptr, pCtl);
    pCtl->GetPart(3)->SetWindowText("77");
    // With the rule refusing, Enter keeps the editor open and part 3 goes back to "79", the value
    // stored by the earlier commit.
    QTest::keyClick(pCtl->GetPart(3)->m_hWnd, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(pCtl, Editor(CMFCCtrlList::ID_ADDRESS_INPLACE));
    EXPECT_EQ("79", std::string(pCtl->GetPart(3)->GetWindowText().GetString()));

    // Accepted: a click elsewhere stores it.
    CListTestRule::s_bAcceptData = TRUE;
    pCtl->GetPart(3)->SetWindowText("78");
    // Once the rule accepts, moving focus to control 101 stores 78 and closes the editor.
    m_host.GetDlgItem(101)->SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(nullptr, Editor(CMFCCtrlList::ID_ADDRESS_INPLACE));
    EXPECT_EQ(78, pAddress->GetData()[3]);
}

TEST_F(CAddressTest, AFormatFromDataNeverReachesPrintf)
{
    OpenDialog();
    // The format comes from data. The part shows its first three characters as plain text, and the
    // box quotes the whole format rather than any formatted output.
    CMFCMaskAddrCtl ctl(4, '.', "%s%n", 255);
    ASSERT_TRUE(ctl.Create(WS_CHILD | WS_VISIBLE, CRect(10, 60, 150, 80), &m_dialog, 1100));
    CByteArray arrBytes;
    for (BYTE b : {1, 2, 3, 4})
        arrBytes.Add(b);
    ctl.SetAddress(arrBytes);
    // Copied as it stands (and cut to the part's three characters).
    EXPECT_EQ("%s%", std::string(ctl.GetPart(0)->GetWindowText().GetString()));
    CByteArray arrRead;
    EXPECT_FALSE(ctl.GetAddress(arrRead));
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_NE(std::string::npos, m_boxes[0].find("%s%n for this field")) << m_boxes[0];
    ctl.DestroyWindow();
}

TEST_F(CAddressTest, APartCountBeyondTenOpensNoEditor)
{
    auto* pAddress = new CAppParamAddress("Long address");
    // An address of 11 parts and one of 0 parts both make EditSubItem return false, and no address
    // editor is created.
    pAddress->SetPartNumber(11);
    m_pGroup->SetAt("LONG", pAddress);
    auto* pEmpty = new CAppParamAddress("Empty address");
    pEmpty->SetPartNumber(0);
    m_pGroup->SetAt("EMPTY", pEmpty);
    Open();
    EXPECT_FALSE(m_list.EditSubItem(RowOf(pAddress), 1));
    EXPECT_FALSE(m_list.EditSubItem(RowOf(pEmpty), 1));
    EXPECT_EQ(nullptr, Editor(CMFCCtrlList::ID_ADDRESS_INPLACE));
}

} // namespace
