// The exchange objects: dump options words, structure and mailbox images,
// the check box and the three combos.
#include "LinkFixture.h"

#include "vantor/AppCtrlButton.h"
#include "vantor/AppCtrlEditDump.h"
#include "vantor/AppParamArray.h"
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamMail.h"
#include "vantor/AppToolsLnk.h"

#include <map>

namespace {

using DA = CAppToolsLnk::DumpExchArray;

// The command ids of the bytes-per-row entries offered, in menu order.
std::vector<UINT> RowEntriesShown(const CAppCtrlEditDump& editor)
{
    std::vector<UINT> shown;
    // Only these five ids are checked, and the result keeps this order.
    for (UINT n : {32785u, 32786u, 32787u, 32788u, 32789u}) {
        if (editor.IsMenuVisible(n))
            shown.push_back(n);
    }
    return shown;
}

class DumpOptionsTest : public LinkFixture
{
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        // The menus as on a dialog: the exchange objects show and hide their entries.
        m_editor.PreSubclassWindow();
        // A maximum size of 4 makes the array hold exactly the four bytes 1 to 4, which every case
        // expects the editor to show.
        m_array.SetMaxSize(4);
        CByteArray bytes;
        for (BYTE b : {1, 2, 3, 4})
            bytes.Add(b);
        m_array.SetData(bytes);
    }
    CAppParamArray m_array;
    CAppCtrlEditDump m_editor;
};

// One case gives the profile lists to install, the stored options word before the exchange, the
// word expected after ParamToCtrl, the editor's resulting base, display type and bytes per row,
// and the row-width entries left visible.
struct ST_OPTIONS_CASE
{
    const char* pszName;
    std::map<std::string, std::vector<const char*>> lists;
    ULONG dwStored;     // before
    ULONG dwExpected;   // stored after the activation
    int nBase;
    int nType;
    int nBPR;
    std::vector<UINT> rowEntries;
};

TEST_F(DumpOptionsTest, OptionsWordsFromProfilesAndStoredWords)
{
    // The rows show: list 16 then 4 picks 16 and offers only two row entries; 12 is ignored,
    // leaving 4 alone; "intel" in lower case changes the display type; "%X" first gives base 1;
    // and the last stored word survives unchanged.
    const ST_OPTIONS_CASE cases[] = {
        {"no lists: the built-in choices", {}, 0, 0x10A08400, 2, 0, 8, {32785, 32786, 32787, 32788, 32789}},
        {"row widths 16 then 4", {{"SYS_OPTION_NBCOL", {"16", "4"}}}, 0, 0x10A08200, 2, 0, 16, {32787, 32789}},
        {"12 is no row width", {{"SYS_OPTION_NBCOL", {"12", "4"}}}, 0, 0x10A08800, 2, 0, 4, {32787}},
        {"byte order is case-sensitive", {{"SYS_OPTION_IM", {"intel", "Motorola"}}}, 0, 0x10608400, 2, 1, 8,
         {32785, 32786, 32787, 32788, 32789}},
        {"formats give bases", {{"SYS_FORMAT_VALUE", {"%X", "%d"}}}, 0, 0x20A08400, 1, 0, 8,
         {32785, 32786, 32787, 32788, 32789}},
        {"two bits of a group: the first in menu order wins", {}, 0xA0C02200, 0xA0C02200, 0, 0, 1,
         {32785, 32786, 32787, 32788, 32789}},
    };
    for (const ST_OPTIONS_CASE& c : cases) {
        SCOPED_TRACE(c.pszName);
        // The three list keys are removed first, so a list from an earlier case never carries over
        // into the next one.
        CAppParamGroup* pProfile = Profile("CAppParamArray");
        for (const char* pszKey : {"SYS_OPTION_NBCOL", "SYS_OPTION_IM", "SYS_FORMAT_VALUE"})
            pProfile->RemoveParam(pszKey);
        for (const auto& [key, entries] : c.lists) {
            auto* pList = pProfile->SetAt(key.c_str(), new CAppParamListKey());
            for (const char* psz : entries)
                pList->InsertAfter(psz, nullptr);
        }
        // A fresh editor for each case keeps menu visibility from an earlier case from leaking
        // into this one.
        CAppCtrlEditDump editor;
        editor.PreSubclassWindow();
        m_array.SetDumpOptions(c.dwStored);
        DA exch(&editor);
        exch.SetResources(&m_res);
        exch.SetParam(&m_array);
        // ParamToCtrl returns 1 and writes the resolved options word back into the parameter, so
        // the stored word is compared after it.
        EXPECT_EQ(1, exch.ParamToCtrl());
        EXPECT_EQ(c.dwExpected, m_array.GetDumpOptions()) << std::hex << m_array.GetDumpOptions();
        EXPECT_EQ(c.nBase, editor.GetBase());
        EXPECT_EQ(c.nType, editor.GetTypeAffichage());
        EXPECT_EQ(c.nBPR, editor.GetBPR());
        EXPECT_EQ(c.rowEntries, RowEntriesShown(editor));
        CByteArray shown;
        EXPECT_EQ(4, editor.GetData(shown));
    }
}

// Without resources there is no profile to read: no row entries are offered, the stored word stays
// 0, the editor keeps its base 1 and 4 bytes per row, and every view option is off.
TEST_F(DumpOptionsTest, WithoutResourcesNothingIsOfferedAndTheEditorKeepsItsSettings)
{
    m_editor.SetBase(1);
    m_editor.SetBPR(4);
    DA exch(&m_editor);
    exch.SetParam(&m_array);
    exch.ParamToCtrl();
    EXPECT_EQ(0u, m_array.GetDumpOptions());
    EXPECT_EQ(1, m_editor.GetBase());
    EXPECT_EQ(4, m_editor.GetBPR());
    EXPECT_TRUE(RowEntriesShown(m_editor).empty());
    BOOL bAddress = TRUE, bData = TRUE, bAscii = TRUE, b48 = TRUE;
    m_editor.GetOptions(bAddress, bData, bAscii, b48);
    EXPECT_FALSE(bAddress || bData || bAscii || b48);

    // A parameter whose class has no profile offers nothing either.
    CAppResources bare;
    DA exchBare(&m_editor);
    exchBare.SetResources(&bare);
    exchBare.SetParam(&m_array);
    ULONG dwVisible = 1;
    ULONG dwOptions = 1;
    char cSpace = ' ';
    // GetMenuOptions still returns 1, but with both masks cleared.
    EXPECT_EQ(1, exchBare.GetMenuOptions(dwVisible, dwOptions, cSpace));
    EXPECT_EQ(0u, dwVisible);
    EXPECT_EQ(0u, dwOptions);

    // The editor's display goes back into the stored word with the bytes.
    CByteArray edited;
    for (BYTE b : {9, 8, 7, 6})
        edited.Add(b);
    m_editor.SetData(edited);
    m_editor.SetOptions(TRUE, TRUE, FALSE, FALSE);
    // CtrlToParam stores the edited bytes and builds the word from the editor's state: base 1, 4
    // bytes per row, and the address and data views.
    EXPECT_EQ(1, exch.CtrlToParam());
    EXPECT_EQ(DA::EN_BASE_HEXA | DA::EN_INTEL | DA::EN_BPR_4 | DA::EN_VIEW_ADDRESS | DA::EN_VIEW_DATA,
              m_array.GetDumpOptions());
    CByteArray stored;
    m_array.GetData(stored);
    EXPECT_EQ(9, stored[0]);
}

TEST_F(DumpOptionsTest, WrongParametersAreRefused)
{
    DA exch(&m_editor);
    CAppParamGroup group;
    // A group where an array is expected, null resources and a null editor each throw "Bad
    // pointer" at once.
    EXPECT_EQ("Exception >Bad pointer", ThrownText([&] { exch.SetParam(&group); }));
    EXPECT_EQ("Exception >Bad pointer", ThrownText([&] { exch.SetResources(nullptr); }));
    EXPECT_EQ("Exception >Bad pointer", ThrownText([] { DA none(nullptr); }));
    CAppToolsLnk::DumpExchMail mail(&m_editor);
    EXPECT_EQ("Exception >Bad pointer", ThrownText([&] { mail.SetParam(&group); }));
}

TEST_F(DumpOptionsTest, AStructureKeepsItsLengthAndReadsTheBytesBack)
{
    // A 32-bit size fixes the structure at 4 bytes: the editor's minimum and maximum length are
    // both 4, six typed bytes are cut to 4, and CtrlToParam stores 5 to 8.
    m_array.SetBitSize(32);
    CAppToolsLnk::DumpExchStruct exch(&m_editor);
    exch.SetParam(&m_array);
    exch.ParamToCtrl();
    EXPECT_EQ(4, m_editor.GetMinLength());
    EXPECT_EQ(4, m_editor.GetMaxLength());
    CByteArray longer;
    for (BYTE b : {5, 6, 7, 8, 9, 10})
        longer.Add(b);
    m_editor.SetData(longer);
    CByteArray shown;
    EXPECT_EQ(4, m_editor.GetData(shown));
    EXPECT_EQ(1, exch.CtrlToParam());
    CByteArray stored;
    m_array.GetData(stored);
    ASSERT_EQ(4, stored.GetSize());
    EXPECT_EQ(5, stored[0]);
    EXPECT_EQ(8, stored[3]);
}

TEST_F(DumpOptionsTest, AMailboxShowsItsDataAreaAndNeverWritesItBack)
{
    CAppParamMail mail;
    CByteArray image;
    image.SetSize(CAppParamMail::kMailSize);
    for (INT_PTR i = 0; i < image.GetSize(); ++i)
        image[i] = static_cast<BYTE>(i);
    mail.SetData(image);
    CAppToolsLnk::DumpExchMail exch(&m_editor);
    exch.SetResources(&m_res);
    exch.SetParam(&mail);
    exch.ParamToCtrl();
    // The editor shows the data area, at most 1536 bytes of the mail image.
    EXPECT_EQ(1536, m_editor.GetMaxLength());
    CByteArray shown;
    EXPECT_LE(m_editor.GetData(shown), 1536);
    EXPECT_GT(shown.GetSize(), 0);

    CByteArray edited;
    edited.SetSize(shown.GetSize());
    m_editor.SetData(edited);
    m_editor.SetBPR(16);
    // The zeroed bytes are not written back, and every image byte stays as it was; only the row
    // width 16 reaches the dump options.
    exch.CtrlToParam();
    CByteArray after;
    mail.GetData(after);
    ASSERT_EQ(image.GetSize(), after.GetSize());
    for (INT_PTR i = 0; i < image.GetSize(); ++i)
        ASSERT_EQ(image[i], after[i]) << i;
    EXPECT_TRUE(mail.GetDumpOptions() & DA::EN_BPR_16);
}

class ComboExchTest : public LinkFixture
{
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        // Creating the dialog and subclassing its combo and check controls must succeed, or the
        // test stops.
        ASSERT_TRUE(m_dlg.Create(9962));
        ASSERT_TRUE(m_combo.SubclassDlgItem(103, &m_dlg));
        ASSERT_TRUE(m_check.SubclassDlgItem(106, &m_dlg));
    }
    void TearDown() override
    {
        // The dialog is destroyed before the fixture tears down.
        m_dlg.DestroyWindow();
        LinkFixture::TearDown();
    }
    std::vector<std::string> Items()
    {
        std::vector<std::string> items;
        // The count is qualified with CComboBox so that the list's own item count is used.
        for (int i = 0; i < m_combo.CComboBox::GetCount(); ++i) {
            CString s;
            m_combo.GetLBText(i, s);
            items.emplace_back(s.GetString());
        }
        return items;
    }
    std::string Selected()
    {
        CString s;
        // With no selection, GetCurSel is negative and the result is an empty string.
        if (m_combo.GetCurSel() >= 0)
            m_combo.GetLBText(m_combo.GetCurSel(), s);
        return s.GetString();
    }
    CDialog m_dlg;
    CAppCtrlCombo m_combo;
    CAppCtrlCheck m_check;
};

TEST_F(ComboExchTest, UniqueNumbersOfferWhatTheSiblingsLeaveFree)
{
    CAppParamGroup devices("Devices");
    auto* pFirst = devices.SetAt("D1", new CAppParamGroup("First"));
    auto* pSecond = devices.SetAt("D2", new CAppParamGroup("Second"));
    AddNumeric(*pFirst, "ID", 1, 4, 1);
    // AddNumeric takes minimum, maximum and value, as the shown items bear out: range 1 to 4, a
    // sibling holding 1, and its own 3. The free numbers 2, 3 and 4 are listed with three digits,
    // and 3 is selected.
    auto* pOwn = AddNumeric(*pSecond, "ID", 1, 4, 3);
    CAppToolsLnk::ComboExchUniqueNum exch(&m_combo);
    exch.SetParam(pOwn);
    EXPECT_EQ(1, exch.ParamToCtrl());
    EXPECT_EQ((std::vector<std::string>{"002", "003", "004"}), Items());
    EXPECT_EQ("003", Selected());
    // Item 2 of "002, 003, 004" stores 4.
    m_combo.SetCurrentItem(2);
    exch.CtrlToParam();
    UINT nValue = 0;
    pOwn->GetValue(nValue);
    EXPECT_EQ(4u, nValue);

    // Ranges that cannot be listed leave the combo empty.
    CAppVariant vMin = Unsigned(5);
    // A minimum of 5 above the maximum of 4 leaves nothing to list, so the combo is emptied and
    // ParamToCtrl returns 0. A range from 0 to 0xFFFFFFFF is refused the same way.
    pOwn->SetMinValue(vMin);
    EXPECT_EQ(0, exch.ParamToCtrl());
    EXPECT_TRUE(Items().empty());
    CAppVariant vWide = Unsigned(0);
    CAppVariant vHuge = Unsigned(0xFFFFFFFF);
    pOwn->SetMinValue(vWide);
    pOwn->SetMaxValue(vHuge);
    EXPECT_EQ(0, exch.ParamToCtrl());
    CAppParamGroup alone("Alone");
    CAppToolsLnk::ComboExchUniqueNum orphan(&m_combo);
    // A parameter with no sibling groups also returns 0.
    orphan.SetParam(AddNumeric(alone, "ID", 1, 4, 1));
    EXPECT_EQ(0, orphan.ParamToCtrl());
    // Another class leaves the object without parameter, without throwing.
    CAppToolsLnk::ComboExchUniqueNum wrong(&m_combo);
    wrong.SetParam(&alone);
    // SetParam accepts a group without throwing; only ParamToCtrl throws.
    EXPECT_EQ("Exception >Bad pointer", ThrownText([&] { wrong.ParamToCtrl(); }));
}

TEST_F(ComboExchTest, NumericAndEnumerationCombosSelectAndStoreValues)
{
    CAppParamGroup group("Group");
    // Range 2 to 5 with value 4 lists "002" to "005" and selects "004"; item 3 stores 5, and a
    // minimum of 9 empties the list.
    auto* pNumber = AddNumeric(group, "N", 2, 5, 4);
    CAppToolsLnk::ComboExchNumeric numeric(&m_combo);
    numeric.SetParam(pNumber);
    EXPECT_EQ(1, numeric.ParamToCtrl());
    EXPECT_EQ((std::vector<std::string>{"002", "003", "004", "005"}), Items());
    EXPECT_EQ("004", Selected());
    m_combo.SetCurrentItem(3);
    numeric.CtrlToParam();
    UINT nValue = 0;
    pNumber->GetValue(nValue);
    EXPECT_EQ(5u, nValue);
    CAppVariant vHigh = Unsigned(9);
    pNumber->SetMinValue(vHigh);
    EXPECT_EQ(0, numeric.ParamToCtrl());
    EXPECT_TRUE(Items().empty());

    auto* pEnum = group.SetAt("E", new CAppParamEnumSingle("Mode"));
    pEnum->AddEntry(10, "Ten");
    pEnum->AddEntry(20, "Twenty");
    pEnum->AddEntry(30, "Thirty");
    // The combo lists the entry texts in order and selects by value: 20 selects "Twenty", and item
    // 2 stores 30.
    pEnum->SetValue(static_cast<unsigned long>(20));
    CAppToolsLnk::ComboExchEnumSingle entries(&m_combo);
    entries.SetParam(pEnum);
    entries.ParamToCtrl();
    EXPECT_EQ((std::vector<std::string>{"Ten", "Twenty", "Thirty"}), Items());
    EXPECT_EQ("Twenty", Selected());
    m_combo.SetCurrentItem(2);
    entries.CtrlToParam();
    pEnum->GetValue(nValue);
    EXPECT_EQ(30u, nValue);
    // Unlike the unique-number combo, the enumeration combo refuses a numeric parameter already in
    // SetParam.
    EXPECT_EQ("Exception >Bad pointer", ThrownText([&] { entries.SetParam(pNumber); }));
}

} // namespace
