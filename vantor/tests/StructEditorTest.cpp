// The structure editor: member offsets, the two editing states of its page,
// a read-only structure, and the profile of the structure definition.
#include "EditorFixture.h"

#include "vantor/AppCtrlButton.h"
#include "vantor/AppCtrlEditDump.h"
#include "vantor/AppCtrlList.h"

namespace {

// Fixture whose SetUp gives each test a group "Header" under the root key HEADER, aliased to a
// profile named TestStruct whose SYS_LINK_0 entry is a STRUCT group; m_res and m_root belong to
// EditorFixture, so its SetUp must run first.
class StructEditorTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        CAppParamGroup* pProfile = m_res.CreateProfile("TestStruct");
        pProfile->SetAt("SYS_LINK_0", new CAppParamGroup("STRUCT"));
        m_pStruct = m_root.SetAt("HEADER", new CAppParamGroup("Header"));
        m_pStruct->SetAlias("TestStruct");
    }
    // Creates a numeric member allowing 0..0xFFFFFFFF, then sets its type, bit size and value in
    // that order; the pointer is returned so a test can read the value back after the editor has
    // closed.
    CAppParamNumeric* AddMember(const char* pszKey, UINT nBits, UINT nType, ULONG nValue)
    {
        CAppParamNumeric* p = AddNumeric(*m_pStruct, pszKey, 0, 0xFFFFFFFF, 0);
        p->SetType(nType);
        p->SetBitSize(nBits);
        p->SetValue(nValue);
        return p;
    }
    // Collects one column's text for every row, top to bottom, so a whole column is checked with a
    // single comparison.
    static std::vector<std::string> Column(CAppCtrlList* pList, int nColumn)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < pList->GetCount(); ++i)
            texts.emplace_back(pList->GetItemText(i, nColumn).GetString());
        return texts;
    }
    // Tests assert the result is not null before use, since the control may be missing from the
    // sheet.
    CAppCtrlList* List(CAppSheet& sheet) { return Ctrl<CAppCtrlList>(sheet, 13605); }

    CAppParamGroup* m_pStruct = nullptr;
};

// An offset is the sum of the bit sizes of the members before it, divided by 8 and rounded down,
// shown right-aligned in three characters: for {8, 16, 32}, M1 follows 8 bits (1) and M2 follows
// 24 bits (3); for {4, 4, 8}, M1 follows 4 bits (0) and M2 follows 8 bits (1).
TEST_F(StructEditorTest, OffsetsAreTheBitSizesBeforeEachMemberInWholeBytes)
{
    struct ST_CASE
    {
        std::vector<UINT> bits;
        std::vector<std::string> offsets;
    };
    const ST_CASE cases[] = {
        {{8, 16, 32}, {"  0", "  1", "  3"}},
        {{4, 4, 8}, {"  0", "  0", "  1"}},
    };
    for (const ST_CASE& c : cases) {
        // Empties the group so each case starts again at M0 and earlier members do not shift the
        // offsets.
        m_pStruct->RemoveAll();
        int n = 0;
        for (UINT nBits : c.bits) {
            const std::string strKey = "M" + std::to_string(n++);
            // The type follows the width: above 16 bits VT_UI4, above 8 VT_UI2, otherwise VT_UI1,
            // so 4-bit members are VT_UI1.
            AddMember(strKey.c_str(), nBits, nBits > 16 ? VT_UI4 : nBits > 8 ? VT_UI2 : VT_UI1, 1);
        }
        CAppSheet sheet;
        Run(m_pStruct, sheet, [&] {
            CAppCtrlList* pList = List(sheet);
            ASSERT_NE(nullptr, pList);
            EXPECT_EQ(c.offsets, Column(pList, 0));
            EXPECT_EQ((std::vector<std::string>{"M0", "M1", "M2"}), Column(pList, 1));
            // Column titles are read with LVCF_TEXT into szTitle; the loop stops at the first
            // failed GetColumn, so a list with fewer than four columns gives a shorter vector and
            // fails the comparison.
            LVCOLUMN column{};
            char szTitle[32] = {};
            column.mask = LVCF_TEXT;
            column.pszText = szTitle;
            column.cchTextMax = sizeof(szTitle);
            std::vector<std::string> titles;
            for (int i = 0; i < 4 && pList->GetColumn(i, &column); ++i)
                titles.emplace_back(szTitle);
            EXPECT_EQ((std::vector<std::string>{"Offset", "Name", "Value", "Unit"}), titles);
            // Only the first case saves a screenshot.
            if (c.bits[0] == 8)
                SaveShot(sheet, "editor-struct");
            // Cancel ends Run for this case before the loop rebuilds the members.
            sheet.OnClickCancel();
        });
    }
}

TEST_F(StructEditorTest, TheHexViewIsEditedWhileTheBoxIsSetAndWrittenBackWhenCleared)
{
    CAppParamNumeric* pA = AddMember("A", 8, VT_UI1, 1);
    CAppParamNumeric* pB = AddMember("B", 16, VT_UI2, 2);
    CAppSheet sheet;
    const UINT nResult = Run(m_pStruct, sheet, [&] {
        CAppCtrlList* pList = List(sheet);
        auto* pCheck = Ctrl<CAppCtrlCheck>(sheet, 13667);
        auto* pHex = Ctrl<CAppCtrlEditDump>(sheet, 13606);
        ASSERT_TRUE(pList != nullptr && pCheck != nullptr && pHex != nullptr);
        EXPECT_TRUE(pHex->IsReadOnly());
        EXPECT_FALSE(pList->IsReadOnly());
        // Three bytes: one for the 8-bit A and two for the 16-bit B.
        EXPECT_EQ(3, pHex->GetDataLength());

        // After setting the check directly, the test passes the change to the page by calling
        // OnChange with the check's id, which must report true; the hex view becomes editable and
        // the list read-only.
        pCheck->SetCheck(1);
        EXPECT_TRUE(Link(sheet)->OnChange(13667));
        EXPECT_FALSE(pHex->IsReadOnly());
        EXPECT_TRUE(pList->IsReadOnly());
        SaveShot(sheet, "editor-struct-hex");
        // OK is pressed while the hex view is editable, and Settle processes pending work before
        // the test checks that the sheet is still shown.
        sheet.OnClickOK();
        Settle();
        EXPECT_TRUE(Shown(&sheet)); // not while the hex view is being edited

        // B is read low byte first: A becomes 0x2A (42) and B becomes 0x34, 0x12 read as 0x1234
        // (4660).
        const BYTE bytes[] = {0x2A, 0x34, 0x12};
        pHex->SetData(bytes, 3);
        // Clearing the check writes the edited bytes back to the members, so the list's value
        // column shows 42 and 4660.
        pCheck->SetCheck(0);
        EXPECT_TRUE(Link(sheet)->OnChange(13667));
        EXPECT_TRUE(pHex->IsReadOnly());
        EXPECT_FALSE(pList->IsReadOnly());
        EXPECT_EQ((std::vector<std::string>{"42", "4660"}), Column(pList, 2));
        sheet.OnClickOK();
    });
    // Run returns 1 after the second OK, and the parameters themselves now hold the bytes from the
    // hex view.
    EXPECT_EQ(1u, nResult);
    UINT nA = 0;
    UINT nB = 0;
    pA->GetValue(nA);
    pB->GetValue(nB);
    EXPECT_EQ(42u, nA);
    EXPECT_EQ(0x1234u, nB);
}

TEST_F(StructEditorTest, AReadOnlyStructureAllowsNothing)
{
    AddMember("A", 8, VT_UI1, 1);
    // With flag 0x2 set on the group, neither editing state can be entered: the list is read-only
    // and in disable mode, the check cannot be clicked, and the hex view stays read-only.
    m_pStruct->ModifyFlags(0, 0x2);
    CAppSheet sheet;
    Run(m_pStruct, sheet, [&] {
        CAppCtrlList* pList = List(sheet);
        auto* pCheck = Ctrl<CAppCtrlCheck>(sheet, 13667);
        auto* pHex = Ctrl<CAppCtrlEditDump>(sheet, 13606);
        ASSERT_TRUE(pList != nullptr && pCheck != nullptr && pHex != nullptr);
        EXPECT_TRUE(pList->IsReadOnly());
        EXPECT_TRUE(pList->GetModeDisable());
        EXPECT_FALSE(Enabled(pCheck));
        EXPECT_TRUE(pHex->IsReadOnly());
        SaveShot(sheet, "editor-struct-read-only");
        sheet.OnClickOK();
    });
}

// The profile of CAppParamDefStruct links to "STRUCT__" and names "Param STRUCT" as its icon; the
// "RO" variant of that icon has its own image index, and an unknown class does not resolve to the
// plain index.
TEST_F(StructEditorTest, TheDefinitionsProfileNamesItsLinkAndIcons)
{
    CAppParamGroup* pProfile = Profile("CAppParamDefStruct");
    ASSERT_NE(nullptr, pProfile);
    CAppParamGroup* pLink = nullptr;
    ASSERT_TRUE(pProfile->GetAt("SYS_LINK_0", pLink));
    EXPECT_EQ("STRUCT__", std::string(pLink->GetName(nullptr).GetString()));
    CAppParamValue* pIcon = nullptr;
    ASSERT_TRUE(pProfile->GetAt("SYS_ICON_VALUE", pIcon));
    EXPECT_EQ("Param STRUCT", std::string(pIcon->GetName(nullptr).GetString()));
    const UINT nPlain = m_res.GetImageIndex("Param STRUCT", "");
    const UINT nReadOnly = m_res.GetImageIndex("Param STRUCT", "RO");
    EXPECT_NE(nPlain, nReadOnly);
    EXPECT_NE(m_res.GetImageIndex("No Such Class", ""), nPlain);

    CAppParam* pDefinition = nullptr;
    // Creates an instance of the class registered under the alias STRUCT with the prefix "Param ";
    // pHold deletes it when the test ends, and its "RO" image must match the one found by class
    // name.
    ASSERT_TRUE(CAppDynamic::GetRegisterClass(pDefinition, CAppDynamic::GetClassByAlias("STRUCT", "Param ")));
    std::unique_ptr<CAppParam> pHold(pDefinition);
    EXPECT_EQ(nReadOnly, m_res.GetImageIndex(pDefinition, "RO"));
}

} // namespace
