/*
 * Drives the library's controls inside a test dialog. The controls covered are the numeric edit
 * and its base button, the four-part address control, the link-bound list with its in-place
 * editors, and the styled list's custom-draw colours and fonts. The tree, slider, combo, check
 * box, string edit, static and flat button are covered as well. Input goes through QTest key and
 * mouse events so the controls' own handlers run, and the fixture's link records changes, error
 * reports, operation types and next/previous requests. Message boxes and popup menus are swapped
 * for recording handlers and restored afterwards. The last tests cover the progress and plain
 * dialog hosts and check that the controls are registered library classes.
 */
#include "ControlsTestSupport.h"

#include "vantor/AppCtrlButton.h"
#include "vantor/AppCtrlEditNumeric.h"
#include "vantor/AppCtrlMaskEdit.h"
#include "vantor/AppCtrlTree.h"
#include "vantor/AppDebug.h"
#include "vantor/AppDialog.h"
#include "vantor/AppResources.h"

#include "platform/ui/Menu.h"
#include "platform/ui/UiResources.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/ui/Clipboard.h"

#include <QAbstractButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <climits>

namespace {

// Makes a variant of a chosen width by assigning a LONG and converting it, so a control receives
// the VARTYPE it formats by.
CAppVariant Typed(LONG nValue, VARTYPE vt)
{
    CAppVariant v;
    v = nValue;
    v.ChangeTypeThrow(vt);
    return v;
}

// Formats one int into a CString, for row values and combo labels.
CString Text(const char* pszFormat, int n)
{
    CString str;
    str.Format(pszFormat, n);
    return str;
}

// Gives the centre of the widget behind a CWnd, in that widget's own coordinates, as QTest clicks
// expect.
QPoint Centre(CWnd* pWnd)
{
    return pWnd->m_hWnd->rect().center();
}

// --- numeric edit --------------------------------------------------------------------

TEST_F(ControlsDialogTest, NumericBaseButtonStepsThroughTheAllowedBases)
{
    // With only decimal and hex allowed, each click steps the button d, h, d, h, and its label is
    // the base's letter. SetValideBase(0) is ignored, while a single allowed base disables the
    // button because there is nothing to step to.
    CAppCtrlEditNumeric edit;
    ASSERT_TRUE(edit.SubclassDlgItem(101, &m_dlg));
    edit.SetLink(&m_link);
    edit.SetValideBase(CAppTools::EN_BASE_DEC | CAppTools::EN_BASE_HEX);
    edit.SetBase(CAppTools::EN_BASE_DEC);
    edit.SetValue(Typed(26, VT_I4));
    CAppCtrlEditNumericBase* pButton = edit.GetBaseButton();
    ASSERT_NE(nullptr, pButton->m_hWnd);
    EXPECT_TRUE(pButton->IsWindowEnabled());
    EXPECT_EQ(CString("d"), pButton->GetWindowText());
    const char* labels[] = {"h", "d", "h"};
    const CAppTools::EN_BASE bases[] = {CAppTools::EN_BASE_HEX, CAppTools::EN_BASE_DEC, CAppTools::EN_BASE_HEX};
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(pButton->m_hWnd, Qt::LeftButton, {}, Centre(pButton));
        EXPECT_EQ(CString(labels[i]), pButton->GetWindowText()) << i;
        EXPECT_EQ(bases[i], edit.GetBase()) << i;
    }
    // 26 is 0x1A, padded to eight hex digits for a four-byte VT_I4.
    EXPECT_EQ(CString("0x0000001A"), edit.GetWindowText());
    edit.SetValideBase(0); // changes nothing
    EXPECT_TRUE(pButton->IsWindowEnabled());
    edit.SetValideBase(CAppTools::EN_BASE_DEC);
    EXPECT_FALSE(pButton->IsWindowEnabled());
}

TEST_F(ControlsDialogTest, NumericTextInEveryBase)
{
    CAppCtrlEditNumeric edit;
    ASSERT_TRUE(edit.SubclassDlgItem(101, &m_dlg));
    edit.SetValideBase(CAppTools::EN_BASE_ALL);
    // 200 as VT_UI1 shows as 0xC8, two hex digits for one byte. In octal it shows as 310, from
    // 3*64 + 1*8 + 0. The binary text must match BinaryToString(200).
    edit.SetValue(Typed(200, VT_UI1));
    struct { CAppTools::EN_BASE base; const char* pszText; } cases[] = {
        {CAppTools::EN_BASE_HEX, "0xC8"}, {CAppTools::EN_BASE_DEC, "200"}, {CAppTools::EN_BASE_OCT, "310"}};
    for (const auto& c : cases) {
        edit.SetBase(c.base);
        EXPECT_EQ(CString(c.pszText), edit.GetWindowText()) << c.pszText;
    }
    edit.SetBase(CAppTools::EN_BASE_BIN);
    EXPECT_EQ(CAppTools::BinaryToString(200), edit.GetWindowText());
    // A value that does not fit a signed 32-bit integer cannot be shown bit by bit.
    CAppVariant big;
    // 0x80000000 is one above INT_MAX, so binary shows ###, while decimal still shows 2147483648.
    big = static_cast<DWORD>(0x80000000u);
    edit.SetValue(big);
    EXPECT_EQ(CString("###"), edit.GetWindowText());
    edit.SetBase(CAppTools::EN_BASE_DEC);
    EXPECT_EQ(CString("2147483648"), edit.GetWindowText());
}

// SetValue sends no change. Typing z after the 5 makes the text unreadable, so the link receives
// (101, TRUE), the control keeps its last good value 5, and no change is sent. Backspace clears
// the error with (101, FALSE), and then exactly one change goes out.
TEST_F(ControlsDialogTest, NumericTypingReportsErrorsAndSetValueReportsNoChange)
{
    CAppCtrlEditNumeric edit;
    ASSERT_TRUE(edit.SubclassDlgItem(101, &m_dlg));
    edit.SetLink(&m_link);
    edit.SetValideBase(CAppTools::EN_BASE_DEC);
    edit.SetBase(CAppTools::EN_BASE_DEC);
    edit.SetValue(Typed(5, VT_I4));
    EXPECT_TRUE(m_link.m_changes.empty());
    // Reports made while the control was set up are dropped, so back() below is the typing's
    // report.
    m_link.m_errors.clear();

    edit.SetFocus();
    // The caret goes after the first digit so the key is appended: "5z" here, "57" in the next
    // test.
    edit.SetSel(1, 1);
    QTest::keyClicks(edit.m_hWnd, "z");
    ASSERT_FALSE(m_link.m_errors.empty());
    EXPECT_EQ(std::make_pair(101u, BOOL(TRUE)), m_link.m_errors.back());
    EXPECT_TRUE(edit.IsError());
    EXPECT_EQ(5L, static_cast<LONG>(edit.GetValue()));
    EXPECT_TRUE(m_link.m_changes.empty());

    QTest::keyClick(edit.m_hWnd, Qt::Key_Backspace);
    EXPECT_EQ(std::make_pair(101u, BOOL(FALSE)), m_link.m_errors.back());
    EXPECT_FALSE(edit.IsError());
    EXPECT_EQ(1u, m_link.m_changes.size());
}

// When the link's change handler returns 0, the link still sees the new value 57, but the control
// restores 5 and reports an error to the link.
TEST_F(ControlsDialogTest, NumericValueRefusedByTheLinkIsRolledBack)
{
    CAppCtrlEditNumeric edit;
    ASSERT_TRUE(edit.SubclassDlgItem(101, &m_dlg));
    edit.SetLink(&m_link);
    edit.SetValideBase(CAppTools::EN_BASE_DEC);
    edit.SetBase(CAppTools::EN_BASE_DEC);
    edit.SetValue(Typed(5, VT_I4));
    LONG nSeen = -1;
    m_link.m_onChange = [&](UINT) {
        nSeen = static_cast<LONG>(edit.GetValue());
        return 0;
    };
    edit.SetFocus();
    edit.SetSel(1, 1);
    QTest::keyClicks(edit.m_hWnd, "7");
    EXPECT_EQ(57L, nSeen);                               // the link decides on the new value
    EXPECT_EQ(5L, static_cast<LONG>(edit.GetValue())); // and the refused one is not kept
    EXPECT_TRUE(edit.IsError());
    EXPECT_EQ(std::make_pair(101u, BOOL(TRUE)), m_link.m_errors.back());
}

// --- address control -----------------------------------------------------------------

class AddressTest : public ControlsDialogTest
{
protected:
    void SetUp() override
    {
        ControlsDialogTest::SetUp();
        // Every message box is answered IDOK and its text recorded. TearDown puts the previous
        // handler back, so the replacement does not outlive the test.
        m_old = SetMessageBoxHandler([this](const CString& strText, const CString&, UINT) {
            m_boxes.push_back(strText);
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHandler(m_old);
        ControlsDialogTest::TearDown();
    }
    MessageBoxHandler m_old;
    std::vector<CString> m_boxes;
};

// By default the control is four decimal parts. GetData collects bytes only when every part is
// valid. A part outside 0 to 255 shows one box naming the value and range, takes the focus and
// leaves read empty. GetAddress reports an empty part as missing and records its index, counted
// from 1 like GetEditControl, in nInvalidPart.
TEST_F(AddressTest, PartsAreCheckedAndTheFaultyPartGetsTheFocus)
{
    CAppMaskAddrCtl address;
    ASSERT_TRUE(address.SubclassDlgItem(102, &m_dlg));
    ASSERT_EQ(CString("MaskAddr16"), address.GetClassName());
    // Four parts share the width, less three separators.
    const int nPart = address.GetEditControl(1)->m_hWnd->width();
    // Each part is wider than twelve pixels, the fourth is as wide as the first, and the second
    // starts after the first part's width.
    EXPECT_GT(nPart, 4 * 3);
    EXPECT_EQ(nPart, address.GetEditControl(4)->m_hWnd->width());
    EXPECT_GT(address.GetEditControl(2)->m_hWnd->x(), nPart);
    CByteArray data;
    for (BYTE b : {192, 168, 1, 10})
        data.Add(b);
    address.SetData(data);
    CByteArray read;
    ASSERT_TRUE(address.GetData(read));
    ASSERT_EQ(4, read.GetSize());
    EXPECT_EQ(168, read[1]);

    address.GetEditControl(3)->SetWindowText("256");
    read.RemoveAll();
    EXPECT_FALSE(address.GetData(read));
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_EQ(CString("256 is not a valid entry.  Please specify a value between 0 and  255  for this field."), m_boxes[0]);
    // The focus is compared through the raw widgets, so a null focus fails the check instead of
    // crashing.
    EXPECT_EQ(address.GetEditControl(3)->m_hWnd, CWnd::GetFocus() ? CWnd::GetFocus()->m_hWnd : nullptr);
    EXPECT_EQ(0, read.GetSize());

    address.GetEditControl(3)->SetWindowText("1");
    address.GetEditControl(2)->SetWindowText("");
    tagMASK_ADDR record{};
    // With TRUE, the missing part brings up the second box.
    EXPECT_EQ(0, address.GetAddress(TRUE, &record));
    EXPECT_EQ(2u, record.nInvalidPart);
    ASSERT_EQ(2u, m_boxes.size());
    EXPECT_EQ(CString("A value is missing in the address."), m_boxes[1]);
}

TEST_F(AddressTest, AMaximumAboveAByteIsCappedAndAnUnreadablePartIsInvalid)
{
    // The arguments are the part count, separator, format and maximum. A maximum of 1000 is capped
    // at 255, which takes three characters.
    CAppMaskAddrCtl wide(2, ':', "%d", 1000);
    EXPECT_EQ(255u, wide.GetMaxPartValue());
    EXPECT_EQ(3u, wide.GetNbCharMax());

    // A %02X format makes the parts hex, two characters each.
    CAppMaskAddrCtl hex(6, '-', "%02X", 255);
    ASSERT_TRUE(hex.SubclassDlgItem(102, &m_dlg));
    EXPECT_TRUE(hex.IsHexa());
    EXPECT_EQ(2u, hex.GetNbCharMax());
    for (UINT n = 1; n <= 6; ++n)
        hex.GetEditControl(n)->SetWindowText("0A");
    // "G1" cannot be read as hex, so part 4 is invalid. GetAddress with FALSE shows no box.
    hex.GetEditControl(4)->SetWindowText("G1");
    tagMASK_ADDR record{};
    EXPECT_EQ(0, hex.GetAddress(FALSE, &record));
    EXPECT_EQ(4u, record.nInvalidPart);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(AddressTest, TheThirdDigitMovesToTheNextPart)
{
    CAppMaskAddrCtl address;
    ASSERT_TRUE(address.SubclassDlgItem(102, &m_dlg));
    CAppMaskAddrEdit* pFirst = address.GetEditControl(1);
    pFirst->SetFocus();
    // Two digits keep the focus in part 1; the third digit below moves it on.
    QTest::keyClicks(pFirst->m_hWnd, "12");
    EXPECT_EQ(pFirst->m_hWnd, CWnd::GetFocus()->m_hWnd);
    QTest::keyClicks(pFirst->m_hWnd, "3");
    EXPECT_EQ(address.GetEditControl(2)->m_hWnd, CWnd::GetFocus()->m_hWnd);
    // A letter is refused in a decimal part; "." in an empty part stays.
    QTest::keyClicks(address.GetEditControl(2)->m_hWnd, "a.");
    EXPECT_EQ(CString(""), address.GetEditControl(2)->GetWindowText());
    EXPECT_EQ(address.GetEditControl(2)->m_hWnd, CWnd::GetFocus()->m_hWnd);
    // "7." puts a digit first, so the dot now moves to part 3.
    QTest::keyClicks(address.GetEditControl(2)->m_hWnd, "7.");
    EXPECT_EQ(address.GetEditControl(3)->m_hWnd, CWnd::GetFocus()->m_hWnd);
    // The last part never moves on.
    address.GetEditControl(4)->SetFocus();
    QTest::keyClicks(address.GetEditControl(4)->m_hWnd, "255");
    EXPECT_EQ(address.GetEditControl(4)->m_hWnd, CWnd::GetFocus()->m_hWnd);
}

// What the control shows is what it reads: a separator in the filled last part does nothing, and only text
// after it (typed or pasted whole) is a part the address does not have, refused with the reason. Steps:
// typed text, "<BS>" Backspace, "^V" Ctrl+V of the text after it.
TEST_F(AddressTest, TheAddressReadIsTheAddressShown)
{
    // Examples: "1.2.3.4.5" typed leaves 45 in the last part and a refusal. One Backspace removes
    // the 5 and the refusal, and typing 5 again simply appends to the part. "1000.1.1.1" pasted
    // has a part too long, leaves every part empty and is reported as a missing value. A minus
    // sign after digits is dropped, so "1-0" reads 10, while a leading minus stays and is refused
    // by its range.
    const struct
    {
        const char* pszName;
        std::vector<const char*> steps;
        const char* pszShown; // the parts as shown, joined by dots
        const char* pszBox;   // the refusal; none: the shown address is read
    } cases[] = {
        {"trailing dot", {"10.78.0.10."}, "10.78.0.10", nullptr},
        {"two trailing dots", {"10.78.0.10.."}, "10.78.0.10", nullptr},
        {"fifth part typed", {"1.2.3.4.5"}, "1.2.3.45", "The address has more than 4 parts."},
        {"fifth part taken back", {"1.2.3.4.5", "<BS>"}, "1.2.3.4", nullptr},
        {"taken back, typed again", {"1.2.3.4.5", "<BS>", "5"}, "1.2.3.45", nullptr},
        {"last part retyped", {"1.2.3.4.5", "<BS>", "<BS>", "9"}, "1.2.3.9", nullptr},
        {"five parts pasted", {"^V1.2.3.4.5"}, "1.2.3.4", "The address has more than 4 parts."},
        {"pasted, then corrected", {"^V1.2.3.4.5", "<BS>", "8"}, "1.2.3.8", nullptr},
        {"four parts pasted", {"^V 10.78.0.12 "}, "10.78.0.12", nullptr},
        {"a part too long pasted", {"^V1000.1.1.1"}, "...", "A value is missing in the address."},
        {"a minus sign typed", {"-1.2.3.4"}, "-1.2.3.4",
         "-1 is not a valid entry.  Please specify a value between 0 and  255  for this field."},
        {"a sign alone", {"-.2.3.4"}, "-.2.3.4", "A value is missing in the address."},
        {"a sign after the digits", {"1-0.2.3.4"}, "10.2.3.4", nullptr},
    };
    // One control serves every case; each case starts by resetting it.
    CAppMaskAddrCtl address;
    ASSERT_TRUE(address.SubclassDlgItem(102, &m_dlg));
    for (const auto& test : cases) {
        SCOPED_TRACE(test.pszName);
        CByteArray zero;
        for (int i = 0; i < 4; ++i)
            zero.Add(0);
        // The control gets zero data and then blank text, so each case starts from four empty
        // parts and no box.
        address.SetData(zero);
        for (UINT n = 1; n <= 4; ++n)
            address.GetEditControl(n)->SetWindowText("");
        m_boxes.clear();
        address.GetEditControl(1)->SetFocus();
        // Each key goes where the focus is, as a person types.
        auto focus = [] { return CWnd::GetFocus()->m_hWnd; };
        for (const char* pszStep : test.steps) {
            if (CString(pszStep) == "<BS>") {
                QTest::keyClick(focus(), Qt::Key_Backspace);
            } else if (CString(pszStep).Left(2) == "^V") {
                // The ^V marker is skipped, and the rest goes to the clipboard and is pasted into
                // the part with the focus.
                SetClipboardText(pszStep + 2);
                QTest::keyClick(focus(), Qt::Key_V, Qt::ControlModifier);
            } else {
                for (const char* p = pszStep; *p != '\0'; ++p)
                    QTest::keyClick(focus(), *p);
            }
        }
        CString strShown;
        for (UINT n = 1; n <= 4; ++n)
            strShown += (n > 1 ? "." : "") + address.GetEditControl(n)->GetWindowText();
        EXPECT_EQ(CString(test.pszShown), strShown);
        CByteArray read;
        // GetData must succeed exactly when no box is expected.
        EXPECT_EQ(test.pszBox == nullptr, address.GetData(read) != FALSE);
        if (test.pszBox != nullptr) {
            // A refusal must produce exactly the expected box and nothing else.
            EXPECT_EQ(std::vector<CString>{CString(test.pszBox)}, m_boxes);
            continue;
        }
        EXPECT_TRUE(m_boxes.empty());
        CString strRead;
        for (INT_PTR i = 0; i < read.GetSize(); ++i)
            strRead += CheckedFormat(i > 0 ? ".%d" : "%d", static_cast<int>(read[i]));
        EXPECT_EQ(strShown, strRead);
    }
}

// Set by the program, the address is whole again after a fifth part.
TEST_F(AddressTest, AnAddressSetByTheProgramHasNoFifthPart)
{
    // Typing "1.2.3.4.5" leaves an extra part behind. SetData afterwards must still give a
    // readable four-byte address ending in the byte that was set.
    CAppMaskAddrCtl address;
    ASSERT_TRUE(address.SubclassDlgItem(102, &m_dlg));
    address.GetEditControl(1)->SetFocus();
    QTest::keyClicks(CWnd::GetFocus()->m_hWnd, "1.2.3.4.5");
    CByteArray data;
    for (BYTE b : {10, 0, 0, 1})
        data.Add(b);
    address.SetData(data);
    CByteArray read;
    ASSERT_TRUE(address.GetData(read));
    EXPECT_EQ(1, read[3]);
}

// --- link-bound list ----------------------------------------------------------------

class ListTest : public ControlsDialogTest
{
protected:
    ListTest() { m_link.AdoptCtrl(&m_dlg, &m_list); }
    // Subclasses item 100 and adds two columns. Rows are added only inside the link's OnActive:
    // item data 100+i, names cycling through four, and i*10 in column 1. The records produced
    // while filling are cleared so each test counts only its own.
    void Fill(int nRows)
    {
        ASSERT_TRUE(m_list.SubclassDlgItem(100, &m_dlg));
        m_list.SetLink(&m_link);
        m_link.m_pList = &m_list;
        m_list.AddColumn("Name");
        m_list.AddColumn("Value");
        const char* names[] = {"Alpha", "Beta", "Gamma", "Delta"};
        m_link.m_onActive = [this, nRows, names] {
            for (int i = 0; i < nRows; ++i) {
                // AddItem must return the new row's index, appending in order.
                ASSERT_EQ(i, m_list.AddItem(static_cast<DWORD>(100 + i), names[i % 4], 0));
                m_list.SetText(Text("%d", i * 10), i, 1);
            }
        };
        m_link.OnActive();
        m_link.m_changes.clear();
        m_link.m_changeTypes.clear();
    }
    CAppCtrlList& m_list = *new CAppCtrlList; // owned by the link's view
};

TEST_F(ListTest, ActivationMakesRowZeroCurrentAndSelected)
{
    // Three rows are filled: data 100, 101 and 102, values 0, 10 and 20.
    Fill(3);
    EXPECT_EQ(0, m_list.GetCurrentItem());
    EXPECT_EQ(UINT(LVIS_SELECTED), m_list.GetItemState(0, LVIS_SELECTED));
    EXPECT_EQ(100u, m_list.GetValue());
    EXPECT_EQ(CString("10"), m_list.GetItemText(1, 1));
    EXPECT_NE(nullptr, m_list.GetOptionsButton()->m_hWnd);
    // Moving the selection reports type 1 and makes the row current.
    ASSERT_TRUE(m_list.SetCurrentItem(2));
    EXPECT_EQ(2, m_list.GetCurrentItem());
    EXPECT_EQ(1, m_link.CountType(CAppLnkWnd::EN_OPERATION_SELECT));
    EXPECT_EQ(0u, m_list.GetItemState(0, LVIS_SELECTED));
    // There is no row 3, so the call fails.
    EXPECT_FALSE(m_list.SetCurrentItem(3));
}

// With in-place editing on, a click on column 1 of the current row starts editing that cell and
// reports one begin-edit. A click on another row only makes that row current.
TEST_F(ListTest, AClickOnTheCurrentRowBeginsInPlaceEditing)
{
    Fill(3);
    m_list.SetModeEditInPlace(TRUE);
    CRect r;
    ASSERT_TRUE(m_list.GetSubItemRect(0, 1, LVIR_BOUNDS, r));
    QWidget* pViewport = m_list.GetTreeWidget()->viewport();
    // The point is 3 pixels inside the cell's left edge at mid-height, mapped from list
    // coordinates into the viewport, which receives the mouse events.
    const QPoint pt = pViewport->mapFrom(m_list.m_hWnd, QPoint(r.left + 3, (r.top + r.bottom) / 2));
    QTest::mouseClick(pViewport, Qt::LeftButton, {}, pt);
    ASSERT_EQ(1, m_link.CountType(CAppLnkWnd::EN_OPERATION_BEGIN_EDIT));
    EXPECT_EQ(0, m_list.GetInPlaceRow());
    EXPECT_EQ(1, m_list.GetInPlaceColumn());

    // A click on another row only selects it.
    m_link.m_changeTypes.clear();
    ASSERT_TRUE(m_list.GetSubItemRect(2, 1, LVIR_BOUNDS, r));
    QTest::mouseClick(pViewport, Qt::LeftButton, {}, pViewport->mapFrom(m_list.m_hWnd, QPoint(r.left + 3, (r.top + r.bottom) / 2)));
    EXPECT_EQ(0, m_link.CountType(CAppLnkWnd::EN_OPERATION_BEGIN_EDIT));
    EXPECT_EQ(2, m_list.GetCurrentItem());
}

// The handler answers a begin-edit by showing a string editor and accepts every change by
// returning 1. Tab from the last cell of the last row leaves the list and asks the link for its
// next control. A second Shift+Tab from row 0, column 1 asks the link for its previous control.
TEST_F(ListTest, TabFromTheLastCellGoesToTheLinksNextControl)
{
    Fill(2);
    m_link.m_onChange = [this](UINT) {
        if (m_list.GetOnChangeType() == CAppLnkWnd::EN_OPERATION_BEGIN_EDIT)
            m_list.ShowEditString(255);
        return 1;
    };
    // EditSubItem returns 1 once the link has accepted the begin-edit and an editor is open.
    ASSERT_EQ(1, m_list.EditSubItem(1, 1));
    CWnd* pEditor = m_list.GetInPlaceEditor();
    ASSERT_NE(nullptr, pEditor);
    EXPECT_EQ(CString("10"), pEditor->GetWindowText());
    QTest::keyClick(pEditor->m_hWnd, Qt::Key_Tab);
    EXPECT_EQ(1, m_link.m_nNext);
    EXPECT_EQ(0, m_link.m_nPrev);
    // Pending events are processed before the next editor opens.
    QCoreApplication::processEvents();

    // Shift+Tab from column 1 skips column 0 for the last column of the row above.
    ASSERT_EQ(1, m_list.EditSubItem(1, 1));
    pEditor = m_list.GetInPlaceEditor();
    ASSERT_NE(nullptr, pEditor);
    // Shift+Tab arrives as Key_Backtab with the Shift modifier.
    QTest::keyClick(pEditor->m_hWnd, Qt::Key_Backtab, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(0, m_list.GetInPlaceRow());
    EXPECT_EQ(1, m_list.GetInPlaceColumn());
    pEditor = m_list.GetInPlaceEditor();
    ASSERT_NE(nullptr, pEditor);
    EXPECT_EQ(CString("0"), pEditor->GetWindowText());
    QTest::keyClick(pEditor->m_hWnd, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(1, m_link.m_nPrev);
}

// The numeric editor allows decimal and hex and starts at 10. Escape closes it without an
// end-edit. Return sends one end-edit, after which the list reports the typed value and its base.
TEST_F(ListTest, InPlaceEditorsCommitOnReturnAndSendNothingOnEscape)
{
    Fill(2);
    m_link.m_onChange = [this](UINT) {
        if (m_list.GetOnChangeType() == CAppLnkWnd::EN_OPERATION_BEGIN_EDIT)
            m_list.ShowEditNumeric(CAppTools::EN_BASE_DEC | CAppTools::EN_BASE_HEX, CAppTools::EN_BASE_DEC,
                                   Typed(10, VT_UI2), "10", 10);
        return 1;
    };
    ASSERT_EQ(1, m_list.EditSubItem(1, 1));
    CWnd* pEditor = m_list.GetInPlaceEditor();
    ASSERT_NE(nullptr, pEditor);
    EXPECT_EQ(CString("10"), pEditor->GetWindowText());
    QTest::keyClicks(pEditor->m_hWnd, "99");
    // Escape throws the typed 99 away.
    QTest::keyClick(pEditor->m_hWnd, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(0, m_link.CountType(CAppLnkWnd::EN_OPERATION_END_EDIT));
    EXPECT_EQ(nullptr, m_list.GetInPlaceEditor());

    ASSERT_EQ(1, m_list.EditSubItem(1, 1));
    pEditor = m_list.GetInPlaceEditor();
    ASSERT_NE(nullptr, pEditor);
    // Selecting everything lets 42 replace the 10 instead of being added to it.
    static_cast<CEdit*>(pEditor)->SetSel(0, -1);
    QTest::keyClicks(pEditor->m_hWnd, "42");
    QTest::keyClick(pEditor->m_hWnd, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(1, m_link.CountType(CAppLnkWnd::EN_OPERATION_END_EDIT));
    EXPECT_EQ(CString("42"), m_list.GetInPlaceValue());
    EXPECT_EQ(CAppTools::EN_BASE_DEC, m_list.GetInPlaceBase());

    // Only the base changed: the list still hears of it, and the value comes in decimal.
    ASSERT_EQ(1, m_list.EditSubItem(1, 1));
    auto* pNumeric = dynamic_cast<CAppCtrlEditNumeric*>(m_list.GetInPlaceEditor());
    ASSERT_NE(nullptr, pNumeric);
    CAppCtrlEditNumericBase* pButton = pNumeric->GetBaseButton();
    // The base button switches the open editor to hex.
    QTest::mouseClick(pButton->m_hWnd, Qt::LeftButton, {}, Centre(pButton));
    ASSERT_EQ(pNumeric, m_list.GetInPlaceEditor()); // the click neither commits nor cancels
    // 10 as VT_UI2 shows four hex digits, 0x000A.
    EXPECT_EQ(CString("0x000A"), pNumeric->GetWindowText());
    EXPECT_EQ(1, m_link.CountType(CAppLnkWnd::EN_OPERATION_END_EDIT));
    QTest::keyClick(pNumeric->m_hWnd, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(2, m_link.CountType(CAppLnkWnd::EN_OPERATION_END_EDIT));
    EXPECT_EQ(CString("10"), m_list.GetInPlaceValue());
    EXPECT_EQ(CAppTools::EN_BASE_HEX, m_list.GetInPlaceBase());
}

// Removing the current last row makes row 1 current, and removing every row leaves -1. RemoveAll
// instead keeps the current index 1. The setters called on the empty list afterwards must not add
// rows.
TEST_F(ListTest, RemovingRowsKeepsTheCurrentRowInsideTheList)
{
    Fill(3);
    ASSERT_TRUE(m_list.SetCurrentItem(2));
    // Row 2 is current and last; removing it makes row 1 current.
    m_list.RemoveItem(2);
    EXPECT_EQ(1, m_list.GetCurrentItem());
    m_list.RemoveItem(0);
    m_list.RemoveItem(0);
    EXPECT_EQ(-1, m_list.GetCurrentItem());

    // Emptying keeps the place for the refill; reading it meanwhile is harmless.
    m_list.AddItem(1, "a", 0);
    m_list.AddItem(2, "b", 0);
    ASSERT_TRUE(m_list.SetCurrentItem(1));
    m_list.RemoveAll();
    EXPECT_EQ(1, m_list.GetCurrentItem());
    EXPECT_EQ(0u, m_list.GetValue());
    m_list.SetValue(5);
    m_list.SetText("x", 1, 0);
    m_list.SetImageIndex(1);
    m_list.SetItemStyle(1, 0, 0x01);
    m_list.SetRowStyle(7, 0x01);
    m_list.SetColStyle(9, 0x01);
    EXPECT_EQ(0, m_list.GetCount());
}

// In check mode, Space toggles the current row's image between 0 and 1 and reports one properties
// operation. With the disable mode and read-only both set, Space does nothing, and the background
// becomes the button-face colour.
TEST_F(ListTest, CheckModeTogglesTheImageOfTheCurrentRow)
{
    Fill(2);
    m_list.SetModeCheck();
    EXPECT_EQ(0, m_list.GetImageIndex(0));
    m_list.SetFocus();
    QTest::keyClick(m_list.m_hWnd, Qt::Key_Space);
    EXPECT_EQ(1, m_list.GetImageIndex(0));
    EXPECT_EQ(1, m_link.CountType(CAppLnkWnd::EN_OPERATION_PROPERTIES));
    QTest::keyClick(m_list.m_hWnd, Qt::Key_Space);
    EXPECT_EQ(0, m_list.GetImageIndex(0));
    // Read-only with the disable mode: nothing happens.
    m_list.SetModeDisable(TRUE);
    // Read-only is set through CAppLnkWnd, which takes the control.
    CAppLnkWnd::SetReadOnly(&m_list, TRUE);
    QTest::keyClick(m_list.m_hWnd, Qt::Key_Space);
    EXPECT_EQ(0, m_list.GetImageIndex(0));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), m_list.GetBkColor());
}

// --- styled list ---------------------------------------------------------------------

class StyledTest : public ControlsDialogTest
{
protected:
    // Three rows with item data 7, 8 and 9 in two columns, with no link attached.
    void SetUp() override
    {
        ControlsDialogTest::SetUp();
        ASSERT_TRUE(m_list.SubclassDlgItem(100, &m_dlg));
        m_list.InsertColumn(0, "A");
        m_list.InsertColumn(1, "B");
        for (int i = 0; i < 3; ++i)
            m_list.InsertItem(LVIF_TEXT | LVIF_PARAM, i, "row", 0, 0, 0, 7 + i);
    }
    // One cell's custom-draw round: its colours and the font it ends with.
    struct ST_CELL { COLORREF crText; COLORREF crBack; CFont* pFont; };
    // The values are read after the sub-item pre-paint stage. The two post-paint stages then
    // finish the round in paint order, so nothing set for this cell is left over for the next
    // Draw.
    ST_CELL Draw(int nItem, int nSubItem, bool bSelected = false)
    {
        CDC dc;
        NMLVCUSTOMDRAW cd{};
        cd.nmcd.hdr.code = NM_CUSTOMDRAW;
        cd.nmcd.hdc = &dc;
        cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(nItem);
        cd.nmcd.uItemState = bSelected ? UINT(CDIS_SELECTED) : 0u;
        cd.clrText = m_list.GetTextColor();
        cd.clrTextBk = m_list.GetTextBkColor();
        LRESULT r = 0;
        cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        // The draw record is passed to OnChildNotify under control id 100, with the stage already
        // set.
        m_list.OnChildNotify(WM_NOTIFY, 100, reinterpret_cast<LPARAM>(&cd), &r);
        cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
        cd.iSubItem = nSubItem;
        m_list.OnChildNotify(WM_NOTIFY, 100, reinterpret_cast<LPARAM>(&cd), &r);
        ST_CELL cell{cd.clrText, cd.clrTextBk, dc.GetCurrentFont()};
        cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT | CDDS_SUBITEM;
        m_list.OnChildNotify(WM_NOTIFY, 100, reinterpret_cast<LPARAM>(&cd), &r);
        cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
        m_list.OnChildNotify(WM_NOTIFY, 100, reinterpret_cast<LPARAM>(&cd), &r);
        return cell;
    }
    CListCtrlStyled m_list;
};

// Column 1's style makes its cells red and bold, but row 0's style makes that row ignore the
// column, so cell (0,1) keeps the default colour and gets no font. Row 2 shows the red bold. Row 1
// is blue by its row style, but cell (1,0) ignores its row.
TEST_F(StyledTest, RowAndCellStylesHideTheColumnsAndTheRows)
{
    const COLORREF red = RGB(200, 0, 0), blue = RGB(0, 0, 200);
    m_list.SetColTxtColor(1, red);
    m_list.SetColStyle(1, 0x10 | 0x01);
    m_list.SetRowStyle(0, 0x40); // row 0 ignores the column
    ST_CELL hidden = Draw(0, 1);
    EXPECT_EQ(m_list.GetTextColor(), hidden.crText);
    EXPECT_EQ(nullptr, hidden.pFont);
    ST_CELL shown = Draw(2, 1);
    EXPECT_EQ(red, shown.crText);
    ASSERT_NE(nullptr, shown.pFont);
    LOGFONT lf{};
    shown.pFont->GetLogFont(&lf);
    EXPECT_EQ(FW_BOLD, lf.lfWeight);

    m_list.SetRowTxtColor(1, blue);
    m_list.SetRowStyle(1, 0x10);
    m_list.SetItemStyle(1, 0, 0x80); // this cell ignores its row
    EXPECT_EQ(m_list.GetTextColor(), Draw(1, 0).crText);
    // A selected row without selected styles draws in the highlight colours.
    m_list.SetHighlightTextColor(RGB(1, 2, 3));
    // A selected cell with no selected styles takes the highlight text colour.
    EXPECT_EQ(RGB(1, 2, 3), Draw(1, 0, true).crText);
}

// Item data stays what the caller inserted, 7, 8 and 9, whether read through GetItemData, GetItem
// or FindItem. A row inserted without data reads 0, and SetItemData refuses it.
TEST_F(StyledTest, ItemDataStaysTheCallersWord)
{
    EXPECT_EQ(DWORD_PTR(8), m_list.GetItemData(1));
    LVITEM item{};
    item.mask = LVIF_PARAM;
    item.iItem = 2;
    ASSERT_TRUE(m_list.GetItem(&item));
    EXPECT_EQ(LPARAM(9), item.lParam);
    LVFINDINFO find{};
    find.flags = LVFI_PARAM;
    find.lParam = 7;
    // A search from -1 covers row 0, which holds 7. A search from 0 starts after row 0 and finds
    // nothing.
    EXPECT_EQ(0, m_list.FindItem(&find, -1));
    EXPECT_EQ(-1, m_list.FindItem(&find, 0));
    const int nPlain = m_list.InsertItem(3, "plain");
    EXPECT_EQ(DWORD_PTR(0), m_list.GetItemData(nPlain));
    EXPECT_FALSE(m_list.SetItemData(nPlain, 5));
    EXPECT_TRUE(m_list.DeleteColumn(1));
    EXPECT_TRUE(m_list.DeleteColumn(0));
    EXPECT_EQ(0, m_list.GetItemCount()); // the only column took the rows with it
}

// --- tree, slider, static, simple controls -------------------------------------------------

TEST_F(ControlsDialogTest, TreeFindsItemsByKeyAndAsksTheLinkInCallbackMode)
{
    // Nodes are found by key. With two nodes keyed K, FindNode returns the later one, and an empty
    // key finds nothing. In callback mode the names are asked of the link at each paint, as the
    // two grabs show.
    CAppCtrlTree tree(1, TVI_LAST);
    ASSERT_TRUE(tree.SubclassDlgItem(107, &m_dlg));
    tree.SetLink(&m_link);
    // The first argument is the node's value, read back by GetValue, and "K" is the key FindNode
    // searches.
    HTREEITEM hFirst = tree.AddItem(1, "K", TVI_ROOT, "", 0);
    HTREEITEM hSecond = tree.AddItem(2, "K", TVI_ROOT, "", 0);
    tree.AddItem(3, "", TVI_ROOT, "", 0);
    EXPECT_NE(hFirst, hSecond);
    EXPECT_EQ(hSecond, tree.FindNode("K"));
    EXPECT_EQ(nullptr, tree.FindNode(""));
    EXPECT_EQ(2u, tree.GetValue(hSecond));
    // Selecting by program leaves a select operation as the change type.
    tree.SelectItem(hFirst);
    EXPECT_EQ(hFirst, tree.GetCurrentItem());
    EXPECT_EQ(CAppLnkWnd::EN_OPERATION_SELECT, tree.GetOnChangeType());
    EXPECT_EQ(0x50810027u, tree.GetStyle());
    (void)tree.GetTreeWidget()->viewport()->grab();
    const int nAsked = m_link.m_nNamesAsked;
    EXPECT_GT(nAsked, 0);
    (void)tree.GetTreeWidget()->viewport()->grab();
    EXPECT_GT(m_link.m_nNamesAsked, nAsked); // asked again at every display
}

TEST_F(ControlsDialogTest, SliderMapsTheWholeUnsignedRange)
{
    // SetValue and GetValue round-trip both ends of the full unsigned range; at 0xFFFFFFFF the
    // position reads 0. SetLimit returns 0 for (10, 5, 0) and 1 for (unsigned -5, 5, 1).
    CAppCtrlSlider slider(0, 0xFFFFFFFF, 0);
    ASSERT_TRUE(slider.SubclassDlgItem(108, &m_dlg));
    slider.SetValue(0xFFFFFFFF);
    EXPECT_EQ(0, slider.GetPos());
    EXPECT_EQ(0xFFFFFFFFu, slider.GetValue());
    slider.SetValue(0);
    EXPECT_EQ(0u, slider.GetValue());
    EXPECT_EQ(0, slider.SetLimit(10, 5, 0));
    EXPECT_EQ(1, slider.SetLimit(static_cast<UINT>(-5), 5, 1));
}

// A click on the check box sends one change with its id, and read-only disables the box. The
// string edit turns a lone \n into \r\n and drops the trailing \r. An unbound static keeps its
// dialog text when SetValue is called.
TEST_F(ControlsDialogTest, SimpleControlsNotifyTheirLinkAndObeyReadOnly)
{
    CAppCtrlCheck check;
    ASSERT_TRUE(check.SubclassDlgItem(106, &m_dlg));
    check.SetLink(&m_link);
    // The click lands 4 pixels from the left, on the box itself.
    QTest::mouseClick(check.m_hWnd, Qt::LeftButton, {}, QPoint(4, check.m_hWnd->height() / 2));
    ASSERT_EQ(1u, m_link.m_changes.size());
    EXPECT_EQ(106u, m_link.m_changes[0]);
    CAppLnkWnd::SetReadOnly(&check, TRUE);
    EXPECT_FALSE(check.IsWindowEnabled());

    CAppCtrlCombo combo;
    ASSERT_TRUE(combo.SubclassDlgItem(103, &m_dlg));
    combo.SetLink(&m_link);
    for (DWORD i = 0; i < 5; ++i)
        EXPECT_EQ(static_cast<int>(i), combo.AddItem(10 + i, Text("v%d", static_cast<int>(i))));
    // Index 5 is one past the last of five items, so the call fails and the value stays 0.
    EXPECT_FALSE(combo.SetCurrentItem(5));
    EXPECT_EQ(0u, combo.GetValue());
    // While the link has the activate flag, SetCurrentItem succeeds but the combo shows no
    // selection yet.
    m_link.ModifyFlags(0, CAppLnkWnd::EN_FLAG_ACTIVATE);
    EXPECT_TRUE(combo.SetCurrentItem(2));
    EXPECT_EQ(-1, combo.GetCurSel());
    m_link.ModifyFlags(CAppLnkWnd::EN_FLAG_ACTIVATE, 0);
    // wmCtrlEndActivate applies the selection held back during activation, so item 2 with value 12
    // becomes current.
    combo.SendMessage(wmCtrlEndActivate);
    EXPECT_EQ(2, combo.GetCurSel());
    EXPECT_EQ(12u, combo.GetValue());

    CAppCtrlEditString edit;
    ASSERT_TRUE(edit.SubclassDlgItem(104, &m_dlg));
    edit.SetLink(&m_link);
    edit.SetValue("one\ntwo\r");
    EXPECT_EQ(CString("one\r\ntwo"), edit.GetValue());

    CAppCtrlStatic label;
    ASSERT_TRUE(label.SubclassDlgItem(109, &m_dlg));
    label.SetValue("changed");
    EXPECT_EQ(CString("IP address:"), label.GetWindowText()); // unbound: nothing
}

// --- dialog hosts ----------------------------------------------------------------------

const char* kHostJson = R"({"format": "tarvic-dialogs", "version": 1,
  "dialogs": [{"id": 9952, "size": [120, 60], "style": ["WS_POPUP", "WS_CAPTION"],
    "controls": [{"id": 1, "class": "BUTTON", "text": "OK", "style": ["BS_DEFPUSHBUTTON"], "rect": [60, 40, 50, 14]}]}]})";

// Percent texts: 1 of 200 shows 1% and 3 of 200 shows 2%, so both half-percent cases round up.
// Three steps of 10 give 30%, and an empty range of 5 to 5 shows 0%. Two cancels make
// CheckCancelButton true once and then false. OnOK leaves the window open, and SetStatus writes
// the status control.
TEST(DialogHostTest, ProgressPercentages)
{
    EnsureApp();
    CAppDlgProgress progress;
    // Run shows the progress window titled with its argument.
    progress.Run("Reading devices");
    ASSERT_NE(nullptr, progress.m_hWnd);
    EXPECT_EQ(CString("Reading devices"), progress.GetWindowText());
    progress.SetRange(0, 200);
    progress.SetPos(1);
    EXPECT_EQ(CString("1%"), progress.GetPercentText());
    progress.SetPos(3);
    EXPECT_EQ(CString("2%"), progress.GetPercentText());

    CAppDebug::Logger* pLog = CAppDebug::GetLogger();
    // Sums the repeat count of each matching log entry, so one new error adds exactly 1 to the
    // total.
    auto countErrors = [pLog] {
        DWORD n = 0;
        for (INT_PTR i = 0; i < pLog->GetCount(); ++i)
            if (pLog->GetMessageAt(i).Find("Progess value error") >= 0)
                n += pLog->GetCountAt(i);
        return n;
    };
    const DWORD nBefore = countErrors();
    progress.SetRange(0, 100);
    // 150 is beyond 0 to 100; it shows 100% and logs one error.
    progress.SetPos(150);
    EXPECT_EQ(CString("100%"), progress.GetPercentText());
    EXPECT_EQ(nBefore + 1, countErrors());

    progress.SetRange(0, 100);
    progress.SetStep(10);
    progress.StepIt();
    progress.StepIt();
    progress.StepIt();
    EXPECT_EQ(CString("30%"), progress.GetPercentText());
    progress.SetRange(5, 5);
    EXPECT_EQ(CString("0%"), progress.GetPercentText());
    // INT_MAX - INT_MIN does not fit in an int, so 100% at INT_MAX shows the percentage is still
    // computed correctly.
    progress.SetRange(INT_MIN, INT_MAX);
    progress.SetPos(INT_MAX);
    EXPECT_EQ(CString("100%"), progress.GetPercentText());

    // Two cancels are pressed before the first check.
    progress.OnCancel();
    progress.OnCancel();
    EXPECT_TRUE(progress.CheckCancelButton());
    EXPECT_FALSE(progress.CheckCancelButton());
    progress.OnOK();
    EXPECT_NE(nullptr, progress.m_hWnd);
    progress.SetStatus("Device 3");
    EXPECT_EQ(CString("Device 3"), progress.GetDlgItem(CAppDlgProgress::IDC_PROGRESS_STATUS)->GetWindowText());
}

// A dialog with an empty title makes DoModal return 2 without running the link's OnActive. With a
// title, Create shows the title and runs OnActive.
TEST(DialogHostTest, DialogWithoutATitleEndsWithTwoAndTimersDoNotPileUp)
{
    EnsureApp();
    // Registers dialog 9952 from kHostJson: a popup with a caption and one OK button.
    ASSERT_TRUE(CDialogTemplates::LoadJson(AfxGetThisInstance(), kHostJson));
    CTestLink link;
    bool bInitialised = false;
    link.m_onActive = [&] { bInitialised = true; };
    CAppDialog untitled(link);
    untitled.SetResource(9952, "");
    // DoModal returns 2 at once, and the link is never activated.
    EXPECT_EQ(2, untitled.DoModal());
    EXPECT_FALSE(bInitialised);

    CAppDialog dlg(link);
    dlg.SetResource(9952, "Host");
    ASSERT_TRUE(dlg.Create(9952));
    EXPECT_TRUE(bInitialised);
    EXPECT_EQ(CString("Host"), dlg.GetWindowText());
    // A second StartTimer keeps id 1. StopTimer then clears the id, and KillTimer(1) finding
    // nothing shows no second timer was started.
    dlg.StartTimer(500);
    dlg.StartTimer(500);
    EXPECT_EQ(UINT_PTR(1), dlg.GetTimerId());
    dlg.StopTimer();
    EXPECT_EQ(UINT_PTR(0), dlg.GetTimerId());
    EXPECT_FALSE(dlg.KillTimer(1)); // no second timer was left running
    // A WM_TIMER sent by hand still reaches the link, as exactly one tick.
    dlg.SendMessage(WM_TIMER, 1);
    EXPECT_EQ(1, link.m_nTicks);
    dlg.DestroyWindow();
}

} // namespace

namespace {

// The link answers a begin-edit with a combo of three entries starting at index 1, or with an
// address editor holding 10.0.0.1. Escape on the combo discards the new choice and closes without
// an end-edit. Return sends one end-edit, and the value is the chosen entry's text. The address
// editor returns its four bytes with the edited last part on Return, and nothing on Escape.
TEST_F(ListTest, InPlaceDropDownAndAddressEditors)
{
    Fill(2);
    int nEditor = 0; // 0 combo, 1 address
    m_link.m_onChange = [&](UINT) {
        if (m_list.GetOnChangeType() != CAppLnkWnd::EN_OPERATION_BEGIN_EDIT)
            return 1;
        if (nEditor == 0) {
            CStringList entries;
            entries.AddTail("Static");
            entries.AddTail("DHCP");
            entries.AddTail("BOOTP");
            m_list.ShowCombo(entries, 1);
        } else {
            CByteArray bytes;
            for (BYTE b : {10, 0, 0, 1})
                bytes.Add(b);
            // The editor has four parts, a dot separator, a padded decimal format and a maximum of
            // 255.
            m_list.ShowAddressEdit(bytes, 4, '.', " %3d ", 255);
        }
        return 1;
    };
    m_list.SetColumnWidth(1, 120);
    ASSERT_EQ(1, m_list.EditSubItem(0, 1));
    auto* pCombo = dynamic_cast<CAppCtrlCombo*>(m_list.GetInPlaceEditor());
    ASSERT_NE(nullptr, pCombo);
    EXPECT_EQ(1, pCombo->GetCurSel());
    // Escape after another choice restores the first one and sends nothing.
    pCombo->SetCurSel(2);
    QTest::keyClick(pCombo->m_hWnd, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(0, m_link.CountType(CAppLnkWnd::EN_OPERATION_END_EDIT));
    EXPECT_EQ(nullptr, m_list.GetInPlaceEditor());

    ASSERT_EQ(1, m_list.EditSubItem(0, 1));
    pCombo = dynamic_cast<CAppCtrlCombo*>(m_list.GetInPlaceEditor());
    ASSERT_NE(nullptr, pCombo);
    pCombo->SetCurSel(2);
    QTest::keyClick(pCombo->m_hWnd, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(1, m_link.CountType(CAppLnkWnd::EN_OPERATION_END_EDIT));
    EXPECT_EQ(CString("BOOTP"), m_list.GetInPlaceValue());

    nEditor = 1;
    m_link.m_changeTypes.clear();
    ASSERT_EQ(1, m_list.EditSubItem(1, 1));
    auto* pAddress = dynamic_cast<CAppMaskAddrCtl*>(m_list.GetInPlaceEditor());
    ASSERT_NE(nullptr, pAddress);
    CAppMaskAddrEdit* pLast = pAddress->GetEditControl(4);
    pLast->SetFocus();
    // The last part is cleared, 9 is typed, and Return commits.
    pLast->SetWindowText("");
    QTest::keyClicks(pLast->m_hWnd, "9");
    QTest::keyClick(pLast->m_hWnd, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(1, m_link.CountType(CAppLnkWnd::EN_OPERATION_END_EDIT));
    CByteArray bytes;
    m_list.GetInPlaceArray(bytes);
    ASSERT_EQ(4, bytes.GetSize());
    EXPECT_EQ(10, bytes[0]);
    EXPECT_EQ(9, bytes[3]);
    EXPECT_EQ(nullptr, m_list.GetInPlaceEditor());

    // Escape closes the address editor without a value.
    m_link.m_changeTypes.clear();
    ASSERT_EQ(1, m_list.EditSubItem(1, 1));
    pAddress = dynamic_cast<CAppMaskAddrCtl*>(m_list.GetInPlaceEditor());
    ASSERT_NE(nullptr, pAddress);
    pAddress->GetEditControl(1)->SetFocus();
    // Escape in the first part closes the whole address editor.
    QTest::keyClick(pAddress->GetEditControl(1)->m_hWnd, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(0, m_link.CountType(CAppLnkWnd::EN_OPERATION_END_EDIT));
    EXPECT_EQ(nullptr, m_list.GetInPlaceEditor());
}

// One properties operation must reach the link once the options button is clicked and Properties
// is chosen.
TEST_F(ListTest, OptionsMenuAsksForPropertiesOrEditing)
{
    Fill(2);
    // Stands in for the popup menu. It chooses Properties only if that item has the expected
    // label, so the label is checked too; otherwise it chooses nothing.
    PopupMenuHandler old = SetPopupMenuHandler([](const CMenu& menu, CPoint) {
        CString strText;
        menu.GetMenuString(CAppCtrlList::ID_MENU_PROPERTIES, strText, MF_BYCOMMAND);
        return strText == "&Properties\tSpace" ? UINT(CAppCtrlList::ID_MENU_PROPERTIES) : 0u;
    });
    CAppCtrlListButton* pButton = m_list.GetOptionsButton();
    QTest::mouseClick(pButton->m_hWnd, Qt::LeftButton, {}, Centre(pButton));
    QCoreApplication::processEvents();
    // The previous handler is restored before the checks.
    SetPopupMenuHandler(old);
    EXPECT_EQ(1, m_link.CountType(CAppLnkWnd::EN_OPERATION_PROPERTIES));
}

// GetPtrClass finds a list for CListCtrlStyled and refuses it for CAppCtrlTree. The numeric edit
// can be created by class name. After Init, the resources hold a profile for each of the twelve
// control classes.
TEST(LibraryControlsTest, ControlsAreRegisteredLibraryClasses)
{
    EnsureApp();
    CAppCtrlList list;
    EXPECT_NE(nullptr, CAppDynamic::GetPtrClass(RUNTIME_CLASS(CListCtrlStyled), &list));
    EXPECT_EQ(nullptr, CAppDynamic::GetPtrClass(RUNTIME_CLASS(CAppCtrlTree), &list));
    EXPECT_TRUE(list.IsKindOf(&CAppWndClasses::classCWnd));
    EXPECT_EQ(&list, AppCtrlFromWnd<CAppCtrlList>(&list));
    CObject* pMade = CRuntimeClass::CreateObject("CAppCtrlEditNumeric");
    ASSERT_NE(nullptr, pMade);
    EXPECT_TRUE(pMade->IsKindOf(RUNTIME_CLASS(CAppCtrlEditNumeric)));
    // CreateObject allocates the object, so the test deletes it.
    delete pMade;

    CAppResources resources;
    resources.Init();
    for (const char* pszClass : {"CListCtrlStyled", "CAppCtrlList", "CAppCtrlButton", "CAppCtrlCheck", "CAppCtrlCombo",
                                 "CAppCtrlEditString", "CAppCtrlEditNumeric", "CAppMaskAddrCtl", "CAppMaskAddrEdit",
                                 "CAppCtrlTree", "CAppCtrlSlider", "CAppCtrlStatic"}) {
        CAppParamGroup* pProfile = nullptr;
        EXPECT_TRUE(resources.Lookup(pszClass, pProfile)) << pszClass;
    }
}

// Three icons go into the source list: resource 5 in red, a blue image loaded from a file, and
// resource 6, which the stub cannot supply. AppBuildImageList must keep all three in order, with
// the missing one as an empty image in its place.
TEST(LibraryControlsTest, ImageListIsBuiltFromTheIconRecords)
{
    EnsureApp();
    // In the stub resources only image 5 exists, filled red; every other id gives a null image.
    class CIcons : public IUiResources
    {
    public:
        CString LoadString(UINT) override { return CString(); }
        QImage LoadImage(UINT nID) override
        {
            QImage image(16, 16, QImage::Format_ARGB32);
            image.fill(nID == 5 ? Qt::red : Qt::transparent);
            return nID == 5 ? image : QImage();
        }
    } icons;
    IUiResources* pOld = SetUiResources(&icons);
    // A blue 16x16 PNG is saved in the build directory, to be loaded as a file icon.
    const QString strFile = QString::fromUtf8(TARVIC_BINARY_DIR) + QStringLiteral("/gallery-icon.png");
    QImage blue(16, 16, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(strFile));

    CAppImageList source;
    ASSERT_TRUE(source.Create(16, 16, 3, 1));
    for (HAPPICON h : {CAppImageList::LoadIconResource(5), CAppImageList::LoadIconFile(strFile.toUtf8().constData(), 16, 16),
                       CAppImageList::LoadIconResource(6)}) {
        source.Add(h);
        // Each handle is destroyed right after Add, and the images are still read back below.
        CAppImageList::DestroyIcon(h);
    }
    CImageList target;
    ASSERT_TRUE(AppBuildImageList(source, target));
    // The previous resources are restored before the checks.
    SetUiResources(pOld);
    ASSERT_EQ(3, target.GetImageCount());
    // The centre pixel of each image is sampled.
    EXPECT_EQ(QColor(Qt::red), target.GetIcon(0).pixmap(16, 16).toImage().pixelColor(8, 8));
    EXPECT_EQ(QColor(Qt::blue), target.GetIcon(1).pixmap(16, 16).toImage().pixelColor(8, 8));
    EXPECT_EQ(0, target.GetIcon(2).pixmap(16, 16).toImage().pixelColor(8, 8).alpha()); // missing: empty, in place
}

} // namespace

namespace {

// A font set explicitly on a cell is still used after style bits are added, and it also replaces a
// font the list created from those bits.
TEST_F(StyledTest, FontsFollowTheLastSetterAndTheSelectedStateFallsBack)
{
    CFont explicitFont;
    explicitFont.CreatePointFont(140, "Serif");
    m_list.SetItemFont(0, 0, &explicitFont);
    m_list.SetItemStyle(0, 0, 0x01);
    EXPECT_EQ(&explicitFont, Draw(0, 0).pFont); // a style keeps an explicit font

    m_list.SetItemStyle(1, 0, 0x02);
    // Style 0x02 alone makes the list create an italic font for the cell.
    CFont* pCreated = Draw(1, 0).pFont;
    ASSERT_NE(nullptr, pCreated);
    LOGFONT lf{};
    pCreated->GetLogFont(&lf);
    EXPECT_TRUE(lf.lfItalic);
    m_list.SetItemFont(1, 0, &explicitFont);
    EXPECT_EQ(&explicitFont, Draw(1, 0).pFont); // a font replaces the created one

    // A selected style without font bits draws in the normal record's font.
    m_list.SetItemSelectedStyle(1, 0, 0x10);
    // A selected text colour is set, but no selected font bits.
    m_list.SetItemSelectedTxtColor(1, 0, RGB(9, 9, 9));
    ST_CELL selected = Draw(1, 0, true);
    EXPECT_EQ(RGB(9, 9, 9), selected.crText);
    EXPECT_EQ(&explicitFont, selected.pFont);

    // Cell, row and column fonts together merge, the cell winning.
    m_list.SetRowStyle(2, 0x01);
    m_list.SetColStyle(0, 0x04);
    m_list.SetItemStyle(2, 0, 0x02);
    // Row 2's bold, column 0's underline and the cell's italic end up in one font.
    CFont* pMerged = Draw(2, 0).pFont;
    ASSERT_NE(nullptr, pMerged);
    pMerged->GetLogFont(&lf);
    EXPECT_EQ(FW_BOLD, lf.lfWeight);
    EXPECT_TRUE(lf.lfItalic);
    EXPECT_TRUE(lf.lfUnderline);
    EXPECT_EQ(pMerged, Draw(2, 0).pFont); // kept, not made again at every paint
}

TEST_F(ControlsDialogTest, FlatButtonLightsUpOnlyUnderAFreeMouse)
{
    CAppCtrlButton button;
    ASSERT_TRUE(button.SubclassDlgItem(105, &m_dlg));
    button.SetLink(&m_link);
    button.SetFlat(TRUE);
    button.SetAlign(2);
    EXPECT_EQ(0, button.GetAlign());
    button.SetInactiveBgColor(RGB(10, 200, 30), 2);
    EXPECT_EQ(RGB(10, 200, 30), button.GetInactiveBgColor());

    // With MK_LBUTTON held, the move counts as a drag and does not light the button.
    button.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_FALSE(button.IsMouseOver());
    button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(button.IsMouseOver());
    button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    // A move outside the button turns it off again.
    button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(-20, -20));
    EXPECT_FALSE(button.IsMouseOver());

    // A grab of the unlit flat button shows the inactive background at its corner.
    const QImage image = button.m_hWnd->grab().toImage();
    EXPECT_EQ(QColor(10, 200, 30), image.pixelColor(2, 2));
    QTest::mouseClick(button.m_hWnd, Qt::LeftButton, {}, Centre(&button));
    ASSERT_EQ(1u, m_link.m_changes.size());
    EXPECT_EQ(105u, m_link.m_changes[0]);
    EXPECT_EQ(CString("2.2"), CString(CAppCtrlButton::GetVersionC()));
}

// SetValue sends no change, and one Down key moves the slider from 5 to 4. Static 111's text
// colour after a paint must be COLOR_GRAYTEXT.
TEST_F(ControlsDialogTest, SliderReportsMovesAndDisabledStaticTurnsGrey)
{
    CAppCtrlSlider slider(0, 10, 0);
    ASSERT_TRUE(slider.SubclassDlgItem(108, &m_dlg));
    slider.SetLink(&m_link);
    slider.SetValue(5);
    EXPECT_TRUE(m_link.m_changes.empty());
    slider.SetFocus();
    QTest::keyClick(slider.m_hWnd, Qt::Key_Down);
    ASSERT_EQ(1u, m_link.m_changes.size()); // the end of the move is not reported again
    EXPECT_EQ(108u, m_link.m_changes[0]);
    EXPECT_EQ(4u, slider.GetValue());

    CAppCtrlStatic label;
    ASSERT_TRUE(label.SubclassDlgItem(111, &m_dlg));
    (void)label.m_hWnd->grab();
    EXPECT_EQ(ToQColor(GetSysColor(COLOR_GRAYTEXT)), label.m_hWnd->palette().color(QPalette::WindowText));
}

// In select mode, read-only keeps row 0 selected when Down is pressed, yet Space still reports
// properties. Once the list is editable again, Down moves to row 1.
TEST_F(ListTest, SelectModeReadOnlyKeepsTheSelectionButSpaceStillWorks)
{
    Fill(3);
    m_list.SetModeSelect();
    CAppLnkWnd::SetReadOnly(&m_list, TRUE);
    EXPECT_TRUE(m_list.IsReadOnly());
    m_list.SetFocus();
    QTest::keyClick(m_list.m_hWnd, Qt::Key_Down);
    EXPECT_EQ(0, m_list.GetCurrentItem());
    QTest::keyClick(m_list.m_hWnd, Qt::Key_Space);
    EXPECT_EQ(1, m_link.CountType(CAppLnkWnd::EN_OPERATION_PROPERTIES));
    CAppLnkWnd::SetReadOnly(&m_list, FALSE);
    QTest::keyClick(m_list.m_hWnd, Qt::Key_Down);
    EXPECT_EQ(1, m_list.GetCurrentItem());
}

} // namespace
