// The single-parameter editors run in the sheets the properties machinery
// builds for real parameters: string, numeric, address, enumerations, byte
// array and mailbox.
#include "EditorFixture.h"

#include "vantor/AppCtrlButton.h"
#include "vantor/AppCtrlEditDump.h"
#include "vantor/AppCtrlEditNumeric.h"
#include "vantor/AppCtrlList.h"
#include "vantor/AppCtrlMaskEdit.h"
#include "vantor/AppCtrlTree.h"
#include "vantor/AppLnkParamArray.h"
#include "vantor/AppLnkParamEnumMulti.h"
#include "vantor/AppLnkParamMail.h"
#include "vantor/AppLnkParamString.h"
#include "vantor/AppParamAddress.h"
#include "vantor/AppParamArray.h"
#include "vantor/AppParamEnumMulti.h"
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamMail.h"
#include "vantor/AppParamValue.h"

namespace {

// Fixture for the editor tests. Its helpers put parameters under the fixture's root group and
// drive the edit controls with key events. Each test builds a parameter and opens its sheet
// through Run. It then checks the controls inside the sheet's loop and the stored value once Run
// returns.
class EditorTest : public EditorFixture
{
protected:
    // Keys and names the new value parameter by pszKey and stores pszValue as its string. A test
    // that adds the same key again removes it first, as the read-only loop does with RemoveParam.
    CAppParamValue* AddText(const char* pszKey, const char* pszValue)
    {
        auto* p = m_root.SetAt(pszKey, new CAppParamValue(pszKey));
        p->SetValue(CString(pszValue));
        return p;
    }
    // Each int is cut to a BYTE, so an entry of 300 would become 300 mod 256 = 44.
    static CByteArray Bytes(std::initializer_list<int> values)
    {
        CByteArray arr;
        for (int n : values)
            arr.Add(static_cast<BYTE>(n));
        return arr;
    }
    // Widens each byte to an int from 0 to 255 so gtest can compare and print whole arrays.
    static std::vector<int> Vector(const CByteArray& arr)
    {
        std::vector<int> v;
        for (INT_PTR i = 0; i < arr.GetSize(); ++i)
            v.push_back(arr[i]);
        return v;
    }
    // Replaces the whole text the way a user would: Ctrl+A selects everything and the typed keys
    // overwrite it. The ASSERT_NE returns only from this helper on failure, so the calling test
    // keeps going.
    static void TypeInto(CWnd* pEdit, const char* pszText)
    {
        ASSERT_NE(nullptr, pEdit);
        pEdit->SetFocus();
        QTest::keyClick(pEdit->m_hWnd, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(pEdit->m_hWnd, pszText);
    }
    // Goes through the variant's CString conversion, so values of any stored type compare as text.
    static std::string Variant(const CAppVariant& v) { return static_cast<CString>(v).GetString(); }
};

// --- string ---------------------------------------------------------------------------------

TEST_F(EditorTest, StringRefusedByTheCheckRuleKeepsThePageWithTheTextSelected)
{
    // AddConst makes "Test Check" the check rule of value parameters. With s_bAcceptValues FALSE
    // that rule refuses, so the first OK must leave the sheet open.
    CAppParamValue* pName = AddText("NAME", "plc-1");
    pName->SetHelp("The station name.");
    AddConst("CAppParamValue", "SYS_VALID", "Test Check");
    CTestCheckRule::s_bAcceptValues = FALSE;
    CAppSheet sheet;
    const UINT nResult = Run(pName, sheet, [&] {
        auto* pEdit = Ctrl<CAppCtrlEditString>(sheet, CAppLnkParamString::IDC_EDIT);
        ASSERT_NE(nullptr, pEdit);
        EXPECT_EQ("plc-1", Text(pEdit));
        EXPECT_EQ("The station name.", Text(Item(sheet, 13515)));
        EXPECT_EQ("NAME", Text(Item(sheet, 13516)));
        SaveShot(sheet, "editor-string");
        pEdit->SetWindowText("bad name");
        // Focus is moved away before OK. This shows that a refusal gives the focus back to the
        // edit, with all eight characters of "bad name" selected (0 to 8).
        Item(sheet, 13524)->SetFocus();
        sheet.OnClickOK();
        Settle();
        // An ASSERT failing here returns only from the lambda; Run's timer then cancels the sheet
        // because it is still visible.
        ASSERT_TRUE(Shown(&sheet));
        int nStart = -1;
        int nEnd = -1;
        pEdit->GetSel(nStart, nEnd);
        EXPECT_EQ(0, nStart);
        EXPECT_EQ(8, nEnd);
        EXPECT_EQ(pEdit->m_hWnd, QApplication::focusWidget());
        CString strValue;
        // A refused text is never written: the parameter still holds "plc-1".
        pName->GetValue(strValue);
        EXPECT_EQ("plc-1", std::string(strValue.GetString()));

        CAppLnkWnd* pLink = Link(sheet);
        // One control has an empty tooltip; the edit, description and name controls each return a
        // fixed text.
        EXPECT_EQ("", std::string(pLink->OnUserToolTips(13526).GetString()));
        EXPECT_EQ("Enter a string value to change the parameter's value.",
                  std::string(pLink->OnUserToolTips(13605).GetString()));
        EXPECT_EQ("Parameter's description.", std::string(pLink->OnUserToolTips(13515).GetString()));
        EXPECT_EQ("Parameter's name.", std::string(pLink->OnUserToolTips(13516).GetString()));

        // Once the rule accepts again, the same OK path closes the sheet with result 1 and stores
        // "plc-2".
        CTestCheckRule::s_bAcceptValues = TRUE;
        pEdit->SetWindowText("plc-2");
        sheet.OnClickOK();
    });
    EXPECT_EQ(1u, nResult);
    CString strValue;
    pName->GetValue(strValue);
    EXPECT_EQ("plc-2", std::string(strValue.GetString()));
}

TEST_F(EditorTest, AReadOnlyStringEditorStoresNothing)
{
    // Each case makes the editor read-only a different way, either through the sheet or through
    // the parameter flag named in the case.
    struct ST_CASE
    {
        const char* pszName;
        BOOL bSheetReadOnly;
        UINT nParamFlags;
    };
    const ST_CASE cases[] = {{"read-only sheet", TRUE, 0}, {"read-only parameter", FALSE, 0x2}};
    for (const ST_CASE& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Every pass starts from a fresh parameter holding "kept", and removes it at the end so
        // the next pass can add the same key.
        CAppParamValue* pName = AddText("NAME", "kept");
        pName->ModifyFlags(0, c.nParamFlags);
        CAppSheet sheet;
        sheet.SetReadOnly(c.bSheetReadOnly);
        Run(pName, sheet, [&] {
            auto* pEdit = Ctrl<CAppCtrlEditString>(sheet, CAppLnkParamString::IDC_EDIT);
            ASSERT_NE(nullptr, pEdit);
            // The edit is disabled, yet its text is still set directly and OK pressed, to prove
            // the read-only path writes nothing even then.
            EXPECT_FALSE(Enabled(pEdit));
            pEdit->SetWindowText("changed");
            sheet.OnClickOK();
        });
        CString strValue;
        pName->GetValue(strValue);
        EXPECT_EQ("kept", std::string(strValue.GetString()));
        m_root.RemoveParam("NAME");
    }
}

// --- numeric --------------------------------------------------------------------------------

TEST_F(EditorTest, NumericBoundsLockTheSheetAndTheBaseIsStoredWithTheValue)
{
    // Registers two value formats for numeric parameters. The base button is enabled here but
    // disabled in the test that registers none.
    AddList(Profile("CAppParamNumeric"), "SYS_FORMAT_VALUE", {"%d", "%X"});
    // Bounds are 0 to 255 and the stored value is 10, as the label checks and the GetValue after
    // the default button show.
    CAppParamNumeric* pPort = AddNumeric(m_root, "PORT", 0, 255, 10);
    pPort->SetType(VT_UI4);
    pPort->SetUnit("ms");
    CAppVariant vDefault = Unsigned(7);
    pPort->SetDefaultValue(vDefault);
    CAppSheet sheet;
    sheet.EnableNext(TRUE);
    sheet.EnablePrevious(TRUE);
    const UINT nResult = Run(pPort, sheet, [&] {
        auto* pEdit = Ctrl<CAppCtrlEditNumeric>(sheet, 13605);
        ASSERT_NE(nullptr, pEdit);
        EXPECT_EQ("0", Text(Item(sheet, 13522)));
        EXPECT_EQ("255", Text(Item(sheet, 13521)));
        EXPECT_EQ("ms", Text(Item(sheet, 13525)));
        EXPECT_EQ("7", Text(Item(sheet, 13501)));
        EXPECT_TRUE(Enabled(Item(sheet, 13501)));
        EXPECT_TRUE(Enabled(pEdit->GetBaseButton()));
        SaveShot(sheet, "editor-numeric");

        // 256 is one past the maximum, so every checked button is disabled. Typing 255 enables
        // them again, so the upper bound is inclusive.
        TypeInto(pEdit, "256");
        EXPECT_TRUE(sheet.IsButtonsLocked());
        for (UINT nID : {static_cast<UINT>(IDOK), 1000u, 1001u})
            EXPECT_FALSE(Enabled(sheet.GetDlgItem(static_cast<int>(nID)))) << nID;
        SaveShot(sheet, "editor-numeric-out-of-range");
        TypeInto(pEdit, "255");
        EXPECT_FALSE(sheet.IsButtonsLocked());
        for (UINT nID : {static_cast<UINT>(IDOK), 1000u, 1001u})
            EXPECT_TRUE(Enabled(sheet.GetDlgItem(static_cast<int>(nID)))) << nID;

        // The default button puts the default in the edit; nothing is stored yet.
        Link(sheet)->OnChange(13501);
        // The edit now shows the default 7, while the parameter still holds 10 until OK.
        EXPECT_EQ("7", Variant(pEdit->GetValue()));
        UINT nStored = 0;
        pPort->GetValue(nStored);
        EXPECT_EQ(10u, nStored);

        TypeInto(pEdit, "200");
        // In hexadecimal, 200 = 12×16 + 8 shows as C8, padded to eight digits with a 0x prefix.
        pEdit->OnBaseClicked();
        ASSERT_EQ(CAppTools::EN_BASE_HEX, pEdit->GetBase());
        EXPECT_EQ("0x000000C8", Text(pEdit));
        sheet.OnClickOK();
    });
    EXPECT_EQ(1u, nResult);
    UINT nValue = 0;
    pPort->GetValue(nValue);
    EXPECT_EQ(200u, nValue);
    // OK stores both the number 200 and the hexadecimal base the edit was left in.
    EXPECT_EQ(CAppTools::EN_BASE_HEX, pPort->GetBase(&m_res));
}

TEST_F(EditorTest, NumericWithOneBaseAndNoDefault)
{
    // No format list and no default value are set, so both the base button and the default button
    // stay disabled, and the unit's tooltip is empty.
    CAppParamNumeric* pCount = AddNumeric(m_root, "COUNT", 1, 10, 3);
    CAppSheet sheet;
    Run(pCount, sheet, [&] {
        auto* pEdit = Ctrl<CAppCtrlEditNumeric>(sheet, 13605);
        ASSERT_NE(nullptr, pEdit);
        EXPECT_FALSE(Enabled(pEdit->GetBaseButton()));
        EXPECT_FALSE(Enabled(Item(sheet, 13501)));
        CAppLnkWnd* pLink = Link(sheet);
        EXPECT_EQ("Maximum authorized value.", std::string(pLink->OnUserToolTips(13521).GetString()));
        EXPECT_EQ("Minimum authorized value.", std::string(pLink->OnUserToolTips(13522).GetString()));
        EXPECT_EQ("", std::string(pLink->OnUserToolTips(13525).GetString()));
        sheet.OnClickCancel();
    });
}

TEST_F(EditorTest, NumericTextComparesAfterConversionToTheBoundsType)
{
    CAppParamNumeric* pPort = AddNumeric(m_root, "PORT", 0, 255, 10);
    CAppSheet sheet;
    Run(pPort, sheet, [&] {
        auto* pEdit = Ctrl<CAppCtrlEditNumeric>(sheet, 13605);
        ASSERT_NE(nullptr, pEdit);
        CAppLnkWnd* pLink = Link(sheet);
        // As text "30" sorts after "255"; as a number it is inside the bounds.
        const struct { const char* pszText; BOOL bAccepted; } cases[] = {{"30", TRUE}, {"255", TRUE}, {"256", FALSE}};
        for (const auto& c : cases) {
            CAppVariant vText;
            vText = CString(c.pszText);
            pEdit->SetValue(vText);
            // OnUserChange returns whether the edit's value lies inside the bounds after
            // conversion, so "30" passes and "256" fails.
            EXPECT_EQ(c.bAccepted, pLink->OnUserChange(13605)) << c.pszText;
        }
        sheet.OnClickCancel();
    });
}

// --- address --------------------------------------------------------------------------------

TEST_F(EditorTest, AddressDefaultButtonShowsTheDefaultInTheStoredFormat)
{
    // pszButton is the text the default button must show. The default is built from the case's
    // byte list, and the stored value stays 192.168.1.20.
    struct ST_CASE
    {
        const char* pszName;
        const char* pszFormat;
        const char* pszSeparator;
        std::vector<int> defaults;
        const char* pszButton; // null: no button and no label
    };
    // "%03d" pads each part to three digits (10 becomes 010). The short default {10, 0} is filled
    // with zeros to four parts. The refused "%n" is repeated once per part, joined by " - ". An
    // empty default hides both the button and its label.
    const ST_CASE cases[] = {
        {"zero-padded", "%03d", ".", {10, 0, 0, 1}, "010.000.000.001"},
        {"short default: missing parts are 0", "%03d", ".", {10, 0}, "010.000.000.000"},
        {"a refused conversion is copied as it stands", "%n", " - ", {1, 2, 3, 4}, "%n - %n - %n - %n"},
        {"no default", "%d", ".", {}, nullptr},
    };
    for (const ST_CASE& c : cases) {
        SCOPED_TRACE(c.pszName);
        auto* pAddress = m_root.SetAt("IP", new CAppParamAddress("IP address"));
        // The format comes from Load, and the separator is set right after it. Together they
        // decide the button's text.
        Load(*pAddress, {{"Format", {c.pszFormat}}});
        pAddress->SetSeparator(c.pszSeparator);
        CByteArray arrDefault;
        for (int n : c.defaults)
            arrDefault.Add(static_cast<BYTE>(n));
        pAddress->SetDefaultValue(arrDefault);
        // The current value differs from every default, so the button's text can only come from
        // the default.
        CByteArray arrValue = Bytes({192, 168, 1, 20});
        pAddress->SetData(arrValue);
        CAppSheet sheet;
        Run(pAddress, sheet, [&] {
            CWnd* pButton = Item(sheet, 13501);
            ASSERT_NE(nullptr, pButton);
            if (c.pszButton != nullptr) {
                EXPECT_EQ(c.pszButton, Text(pButton));
                EXPECT_TRUE(Shown(pButton));
                EXPECT_TRUE(Shown(Item(sheet, 13518)));
            } else {
                EXPECT_FALSE(Shown(pButton));
                EXPECT_FALSE(Shown(Item(sheet, 13518)));
            }
            // Only the first, zero-padded case is saved as a screenshot.
            if (c.defaults.size() == 4 && std::string(c.pszFormat) == "%03d")
                SaveShot(sheet, "editor-address");
            sheet.OnClickCancel();
        });
        // Removing IP lets the next case add a fresh address under the same key.
        m_root.RemoveParam("IP");
    }
}

TEST_F(EditorTest, AddressDefaultThenCancelLeavesTheParameterAndAMissingPartKeepsTheSheet)
{
    // The shell records every message box in m_boxes. The cancelled sheet must show none, and the
    // refused OK exactly one.
    CScriptedShell shell;
    auto* pAddress = m_root.SetAt("IP", new CAppParamAddress("IP address"));
    CByteArray arrDefault = Bytes({10, 0, 0, 1});
    pAddress->SetDefaultValue(arrDefault);
    CByteArray arrValue = Bytes({192, 168, 1, 20});
    pAddress->SetData(arrValue);
    CAppSheet first;
    // Run returns 2 when the sheet ends by Cancel and 1 when it ends by OK.
    EXPECT_EQ(2u, Run(pAddress, first, [&] {
        auto* pControl = Ctrl<CAppMaskAddrCtl>(first, 13551);
        ASSERT_NE(nullptr, pControl);
        EXPECT_EQ("TCP/IP address value.", std::string(Link(first)->OnUserToolTips(13551).GetString()));
        EXPECT_EQ("", std::string(Link(first)->OnUserToolTips(13515).GetString()));
        EXPECT_TRUE(Link(first)->OnChange(13501));
        CByteArray arrShown;
        ASSERT_TRUE(pControl->GetData(arrShown));
        EXPECT_EQ((std::vector<int>{10, 0, 0, 1}), Vector(arrShown));
        first.OnClickCancel();
    }));
    CByteArray arrAfter;
    pAddress->GetData(arrAfter);
    EXPECT_EQ((std::vector<int>{192, 168, 1, 20}), Vector(arrAfter));
    EXPECT_TRUE(shell.m_boxes.empty());

    CAppSheet second;
    EXPECT_EQ(1u, Run(pAddress, second, [&] {
        auto* pControl = Ctrl<CAppMaskAddrCtl>(second, 13551);
        ASSERT_NE(nullptr, pControl);
        pControl->GetEditControl(2)->SetWindowText("");
        second.OnClickOK();
        Settle();
        EXPECT_TRUE(Shown(&second));
        EXPECT_EQ(std::vector<std::string>{"A value is missing in the address."}, shell.m_boxes);
        pControl->GetEditControl(2)->SetWindowText("7");
        second.OnClickOK();
    }));
    pAddress->GetData(arrAfter);
    EXPECT_EQ((std::vector<int>{192, 7, 1, 20}), Vector(arrAfter));
}

// --- enumerations ---------------------------------------------------------------------------

class EnumEditorTest : public EditorTest
{
protected:
    // Entries 10, 100 and 1000 with default 100 and current 10. The list therefore opens on row 0,
    // and the default button moves it to row 1.
    CAppParamEnumSingle* AddSpeed()
    {
        auto* p = m_root.SetAt("SPEED", new CAppParamEnumSingle("Speed"));
        p->AddEntry(10, "Slow");
        p->AddEntry(100, "Fast");
        p->AddEntry(1000, "Turbo");
        p->SetDefaultValue(100);
        p->SetValue(static_cast<unsigned long>(10));
        return p;
    }
    // Across the tests, the second arguments (0, 1, 0) match the check images on opening. The
    // first arguments (1, 0, 1) match the images after the default button.
    CAppParamEnumMulti* AddOptions()
    {
        auto* p = m_root.SetAt("OPTIONS", new CAppParamEnumMulti("Options"));
        p->AddEntry(1, 0, 1, "Trace");
        p->AddEntry(0, 1, 2, "Statistics");
        p->AddEntry(1, 0, 4, "Keep-alive");
        return p;
    }
    // n starts at 0, so a read that writes nothing gives 0.
    static UINT Value(CAppParam* p)
    {
        UINT n = 0;
        p->GetValue(n);
        return n;
    }
    // Lists each entry's stored number in entry order, for comparison with the check states.
    static std::vector<DWORD> Numbers(CAppParamEnumMulti* p)
    {
        std::vector<DWORD> v;
        for (UINT i = 0; i < p->GetCount(); ++i)
            v.push_back(p->GetNumber(i));
        return v;
    }
};

// Calling OnProperties on the list acts on the selected row: with row 2 selected it ends the sheet
// with result 1 and stores 1000.
TEST_F(EnumEditorTest, SingleDoubleClickEndsTheSheetWithThatRowsValue)
{
    CAppParamEnumSingle* pSpeed = AddSpeed();
    CAppSheet sheet;
    const UINT nResult = Run(pSpeed, sheet, [&] {
        auto* pList = Ctrl<CAppCtrlList>(sheet, 13605);
        ASSERT_NE(nullptr, pList);
        ASSERT_EQ(3, pList->GetCount());
        EXPECT_EQ(0, pList->GetCurrentItem());
        EXPECT_EQ("Fast", std::string(pList->GetItemText(1, 0).GetString()));
        EXPECT_EQ(DWORD_PTR(1000), pList->GetValue(2));
        EXPECT_EQ("Click on a value to select it among the list of available chooses.",
                  std::string(Link(sheet)->OnUserToolTips(13605).GetString()));
        SaveShot(sheet, "editor-enum-single");
        pList->SetCurrentItem(2);
        pList->OnProperties();
    });
    EXPECT_EQ(1u, nResult);
    EXPECT_EQ(1000u, Value(pSpeed));
}

TEST_F(EnumEditorTest, SingleDefaultIsStoredAtOnceAndNoSelectionStoresZero)
{
    CAppParamEnumSingle* pSpeed = AddSpeed();
    CAppSheet sheet;
    Run(pSpeed, sheet, [&] {
        // The default button selects row 1 and writes 100 at once, so the value is stored before
        // OK or Cancel.
        EXPECT_TRUE(Link(sheet)->OnChange(13501));
        EXPECT_EQ(1, Ctrl<CAppCtrlList>(sheet, 13605)->GetCurrentItem());
        EXPECT_EQ(100u, Value(pSpeed)); // before OK or Cancel
        sheet.OnClickOK();
    });
    EXPECT_EQ(100u, Value(pSpeed));

    auto* pMode = m_root.SetAt("MODE", new CAppParamEnumSingle("Mode"));
    pMode->AddEntry(0, "Off");
    pMode->AddEntry(7, "On");
    pMode->SetValue(static_cast<unsigned long>(7));
    CAppSheet second;
    EXPECT_EQ(1u, Run(pMode, second, [&] {
        // With no rows, OK still succeeds and stores 0 rather than keeping the previous 7.
        Ctrl<CAppCtrlList>(second, 13605)->RemoveAll(); // no row left to be selected
        second.OnClickOK();
    }));
    EXPECT_EQ(0u, Value(pMode));
}

TEST_F(EnumEditorTest, MultiDefaultChecksTheDefaultsAndStoresThemAtOnce)
{
    CAppParamEnumMulti* pOptions = AddOptions();
    CAppSheet sheet;
    Run(pOptions, sheet, [&] {
        auto* pList = Ctrl<CAppCtrlList>(sheet, 13605);
        ASSERT_NE(nullptr, pList);
        ASSERT_EQ(3, pList->GetCount());
        EXPECT_EQ("Statistics", std::string(pList->GetItemText(1, 0).GetString()));
        // Check images are 0 or 1 per row; here they match the entries' initial states.
        EXPECT_EQ((std::vector<int>{0, 1, 0}),
                  (std::vector<int>{pList->GetImageIndex(0), pList->GetImageIndex(1), pList->GetImageIndex(2)}));
        EXPECT_TRUE(Shown(Item(sheet, 13501)));
        SaveShot(sheet, "editor-enum-multi");
        EXPECT_TRUE(Link(sheet)->OnChange(13501));
        EXPECT_EQ((std::vector<int>{1, 0, 1}),
                  (std::vector<int>{pList->GetImageIndex(0), pList->GetImageIndex(1), pList->GetImageIndex(2)}));
        EXPECT_EQ((std::vector<DWORD>{1, 0, 1}), Numbers(pOptions)); // before OK or Cancel
        sheet.OnClickOK();
    });
    EXPECT_EQ((std::vector<DWORD>{1, 0, 1}), Numbers(pOptions));
}

TEST_F(EnumEditorTest, MultiStoresTheCheckImagesAndHidesTheButtonWithoutDefaults)
{
    CAppParamEnumMulti* pOptions = AddOptions();
    // Loading an empty Default list leaves zero default entries, which hides the default button.
    Load(*pOptions, {{"Default", {}}});
    ASSERT_EQ(0, pOptions->GetDefaultSizeValue());
    CAppSheet sheet;
    EXPECT_EQ(1u, Run(pOptions, sheet, [&] {
        auto* pList = Ctrl<CAppCtrlList>(sheet, 13605);
        ASSERT_NE(nullptr, pList);
        EXPECT_FALSE(Shown(Item(sheet, 13501)));
        // The value words say otherwise; the check images count.
        pList->SetValue(1, 0);
        pList->SetImageIndex(1, 0);
        pList->SetValue(0, 1);
        pList->SetImageIndex(1, 1);
        pList->SetValue(1, 2);
        pList->SetImageIndex(0, 2);
        // OK stores 1, 1, 0, which follows the images set above row by row.
        sheet.OnClickOK();
    }));
    EXPECT_EQ((std::vector<DWORD>{1, 1, 0}), Numbers(pOptions));
}

// --- byte array and mailbox -----------------------------------------------------------------

TEST_F(EditorTest, ArrayBytesStopAtTheMaximumSizeAndAnEmptyArrayGivesAnEmptyDump)
{
    // The maximum is 4 bytes and 3 are present, so typing eight hex digits at the end can add only
    // one byte.
    auto* pArray = m_root.SetAt("DATA", new CAppParamArray());
    pArray->SetName("Data");
    pArray->SetMaxSize(4);
    CByteArray arrValue = Bytes({1, 2, 3});
    pArray->SetData(arrValue);
    CAppSheet sheet;
    EXPECT_EQ(1u, Run(pArray, sheet, [&] {
        auto* pDump = Ctrl<CAppCtrlEditDump>(sheet, 13605);
        ASSERT_NE(nullptr, pDump);
        EXPECT_EQ(4, pDump->GetMaxLength());
        EXPECT_EQ(3, pDump->GetDataLength());
        EXPECT_EQ("Click on right mouse button to open the menu.",
                  std::string(Link(sheet)->OnUserToolTips(13605).GetString()));
        SaveShot(sheet, "editor-array");
        pDump->SetFocus();
        QTest::keyClick(pDump->m_hWnd, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(pDump->m_hWnd, "AABBCCDD");
        EXPECT_EQ(4, pDump->GetDataLength());
        sheet.OnClickOK();
    }));
    CByteArray arrAfter;
    pArray->GetData(arrAfter);
    const std::vector<int> after = Vector(arrAfter);
    ASSERT_EQ(4u, after.size());
    // The test pins the length at 4 and the first two bytes; the bytes after them are not checked.
    EXPECT_EQ((std::vector<int>{1, 2}), std::vector<int>(after.begin(), after.begin() + 2));

    // An empty array opens an empty dump, and OK stores an empty array back.
    auto* pEmpty = m_root.SetAt("EMPTY", new CAppParamArray());
    pEmpty->SetMaxSize(8);
    CByteArray arrNone;
    pEmpty->SetData(arrNone);
    CAppSheet second;
    Run(pEmpty, second, [&] {
        auto* pDump = Ctrl<CAppCtrlEditDump>(second, 13605);
        ASSERT_NE(nullptr, pDump);
        EXPECT_EQ(0, pDump->GetDataLength());
        second.OnClickOK();
    });
    pEmpty->GetData(arrAfter);
    EXPECT_EQ(0, arrAfter.GetSize());
}

TEST_F(EditorTest, MailboxShowsItsFieldsInDecimalOrHexadecimalAndLimitsItsData)
{
    // Byte i holds (i×7 + 3) mod 256, so neighbouring bytes differ; byte 40, for example, is 283 −
    // 256 = 27.
    auto* pMail = m_root.SetAt("MAIL", new CAppParamMail());
    pMail->SetName("Mailbox");
    CByteArray arrImage;
    arrImage.SetSize(CAppParamMail::kMailSize);
    for (INT_PTR i = 0; i < arrImage.GetSize(); ++i)
        arrImage[i] = static_cast<BYTE>(i * 7 + 3);
    pMail->SetData(arrImage);
    CAppSheet sheet;
    Run(pMail, sheet, [&] {
        // Fields 0 and 19 are checked. Each edit shows its field's value and offers exactly two
        // bases, decimal then hexadecimal, with the base button enabled.
        for (int nField : {0, 19}) {
            auto* pEdit = Ctrl<CAppCtrlEditNumeric>(sheet, CAppLnkParamMail::s_nCtrlIds[nField]);
            ASSERT_NE(nullptr, pEdit) << nField;
            EXPECT_EQ(Variant(pMail->GetField(nField)), Variant(pEdit->GetValue())) << nField;
            CAppCtrlEditNumericBase* pBase = pEdit->GetBaseButton();
            ASSERT_EQ(2, pBase->m_nBases.GetSize());
            EXPECT_EQ(UINT(CAppTools::EN_BASE_DEC), pBase->m_nBases[0]);
            EXPECT_EQ(UINT(CAppTools::EN_BASE_HEX), pBase->m_nBases[1]);
            EXPECT_TRUE(Enabled(pBase));
        }
        // The ids of the first and last field edits are pinned to fixed values.
        EXPECT_EQ(13529u, CAppLnkParamMail::s_nCtrlIds[0]);
        EXPECT_EQ(13548u, CAppLnkParamMail::s_nCtrlIds[19]);
        auto* pDump = Ctrl<CAppCtrlEditDump>(sheet, 13605);
        ASSERT_NE(nullptr, pDump);
        // The mailbox's data dump is limited to 1536 bytes.
        EXPECT_EQ(1536, pDump->GetMaxLength());
        EXPECT_EQ("Data area of the mailbox.", std::string(Link(sheet)->OnUserToolTips(13605).GetString()));
        SaveShot(sheet, "editor-mail");
        sheet.OnClickCancel();
    });
}

} // namespace
