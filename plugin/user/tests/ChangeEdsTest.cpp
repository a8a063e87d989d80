// A channel device rebuilt from another library EDS: what is carried over,
// and the old device kept whole whenever the replacement does not go in.
#include "TreeCommandsFixture.h"

#include "edscore/EdsCatalog.h"
#include "edscore/EdsKeys.h"
#include "user/ToolEIPChangeEds.h"

namespace {

// Each test starts from one device, EQUIPMENT_1, with identity values, DHCP settings and one
// configured connection, under a catalogue of three entries. The snapshot taken at the end of
// SetUp is the reference ExpectOldKept compares against, so anything added to the device must come
// before it.
class ChangeEdsTest : public TreeCommandsTest
{
protected:
    void SetUp() override
    {
        TreeCommandsTest::SetUp();
        g_nModelMaxNumber = 32;
        GetLibraryCatalog().Create();
        // The third name is 53 characters long. It has a catalogue entry, yet the replacement
        // never gets as far as loading it.
        for (const char* pszFile : {"dhcp.eds", "bad.eds", "0123456789012345678901234567890123456789012345678.eds"}) {
            ST_CATALOG_ENTRY entry;
            entry.strFileName = pszFile;
            ASSERT_TRUE(GetLibraryCatalog().AddEntry(entry));
        }
        // The 12 given here comes back from the replacement as its KESTRANE NUMBER, and the
        // address is kept byte for byte.
        m_pOld = AddDevice("EQUIPMENT_1", 12, {192, 168, 1, 50});
        m_pOld->SetName("Press");
        m_pOld->SetValue("TOPIC NAME", CString("PRESS"));
        m_pOld->SetValue("COMMENT", CString("line 2"));
        m_pOld->SetValue("AUTOLINK", static_cast<long>(1));
        AddAddress(m_pOld, "NET_MAC_ADDRESS", {0, 1, 2, 3, 4, 5});
        m_pOld->SetAt("NET_HOST", new CAppParamValue("Host"))->SetValue(CString("press-host"));
        m_pOld->SetAt("NET_ENABLE_DHCP", new CAppParamNumeric("DHCP"))->SetValue(static_cast<ULONG>(1));
        m_pOld->SetAt("NET_DHCP_TYPE", new CAppParamNumeric("By name"))->SetValue(static_cast<ULONG>(1));
        m_pOld->SetAt("EQUIPMENT STATE", new CAppParamNumeric("State"))->SetValue(static_cast<ULONG>(0));
        auto* pConnections = m_pOld->SetAt(KEY_CONFIGURED_CONN, new CAppParamGroup("Connections"));
        pConnections->SetAt("CONN_1", new CAppParamGroup("Exclusive owner"));
        // Activation comes before the dump and the child count so that the device already has its
        // tree item, which ExpectOldKept looks up again.
        GetUserConfigLink()->OnUserActive();
        m_strTree = m_config.Dump();
        m_nChildren = Root()->GetCount();
        // Cleared last, so g_loaded holds only the loads made by the change command itself.
        g_loaded.clear();
    }
    void TearDown() override
    {
        GetLibraryCatalog().Clear();
        TreeCommandsTest::TearDown();
    }

    // The catalogue lookup finds nothing for a name that was never added, such as "none.eds", and
    // that case must fail as well.
    BOOL Change(const char* pszFile)
    {
        return ChangeDeviceEdsFile(nullptr, m_pOld, FindCatalogEntry(pszFile, 0));
    }
    // The old device in place: same node, same key, its connections and tree item.
    void ExpectOldKept()
    {
        EXPECT_EQ(Child("EQUIPMENT_1"), m_pOld);
        EXPECT_EQ(Root()->GetCount(), m_nChildren);
        EXPECT_NE(m_pOld->_GetAt("CONFIGURED_CONN\\CONN_1"), nullptr);
        EXPECT_NE(GetUserConfigLink()->GetTreeNode()->FindItem(m_pOld), nullptr);
        // Comparing the whole dump catches any value changed on the kept device, beyond the node,
        // key, connection and tree checks above.
        EXPECT_EQ(m_config.Dump(), m_strTree);
    }

    CAppParamGroup* m_pOld = nullptr;
    std::string m_strTree;
    UINT m_nChildren = 0;
};

TEST_F(ChangeEdsTest, TheReplacementKeepsTheIdentityAndDropsTheConnections)
{
    SetRememberedAutoLink(1);
    ASSERT_TRUE(Change("dhcp.eds"));
    EXPECT_EQ(g_loaded, (std::vector<std::string>{"dhcp.eds"}));
    // The replacement's sheet is shown once, in mode 1, and m_sheetResult left at its default lets
    // it go through.
    EXPECT_EQ(m_sheets, (std::vector<std::string>{"dhcp.eds mode 1"}));
    EXPECT_EQ(Child("EQUIPMENT_1"), nullptr);
    // The old key is gone and the new device is taken as the last child of the root.
    CAppParamGroup* pNew = LastChild();
    ASSERT_NE(pNew, nullptr);
    EXPECT_EQ(pNew->GetName(nullptr), "dhcp.eds");
    EXPECT_EQ(pNew->GetRef(), "TCPIP");
    EXPECT_EQ(Address(pNew), (std::vector<int>{192, 168, 1, 50}));
    EXPECT_EQ(Address(pNew, "NET_MAC_ADDRESS"), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // The address is carried over rather than allocated, so the host counter is not advanced.
    EXPECT_EQ(GetNextHostNumber(), 1) << "the kept address moves no host number";
    CString strText;
    pNew->GetValue("NET_HOST", strText);
    EXPECT_EQ(strText, "press-host");
    pNew->GetValue("COMMENT", strText);
    EXPECT_EQ(strText, "line 2");
    // The name travels aside: the device page takes it on its first showing.
    pNew->GetValue("TOPIC_NAME_TEMP", strText);
    EXPECT_EQ(strText, "PRESS");
    pNew->GetValue("TOPIC NAME", strText);
    EXPECT_EQ(strText, "TOPIC");
    for (const auto& [pszKey, nValue] : {std::pair{"KESTRANE NUMBER", 12u}, std::pair{"NET_ENABLE_DHCP", 1u},
                                         std::pair{"NET_DHCP_TYPE", 1u}, std::pair{"EQUIPMENT STATE", 0u},
                                         std::pair{"AUTOLINK", 1u}}) {
        // Starting at 99, which no expected value uses, makes a read that leaves the variable
        // untouched fail the equality check too.
        UINT nRead = 99;
        EXPECT_TRUE(pNew->GetValue(pszKey, nRead)) << pszKey;
        EXPECT_EQ(nRead, nValue) << pszKey;
    }
    // DHCP by name: the host name shows, the MAC address hides.
    EXPECT_FALSE(pNew->_GetAt("NET_HOST")->IsFlagsEnable(1));
    EXPECT_TRUE(pNew->_GetAt("NET_MAC_ADDRESS")->IsFlagsEnable(1));
    CAppParam* pConnections = pNew->_GetAt(KEY_CONFIGURED_CONN);
    // Both an absent connection group and an empty one mean no connection was carried over.
    EXPECT_TRUE(pConnections == nullptr || pConnections->GetGroup()->GetCount() == 0) << "none carried over";
    EXPECT_NE(GetUserConfigLink()->GetTreeNode()->FindItem(pNew), nullptr);
}

TEST_F(ChangeEdsTest, WhenTheReplacementDoesNotGoInTheOldDeviceStaysWhole)
{
    struct ST_CASE
    {
        const char* pszWhy;
        const char* pszFile;
        UINT nSheet;
        BOOL bNoCopyRule;
        std::vector<std::string> loaded;
        std::vector<std::string> sheets;
    };
    // Cases run one after another on the same device, and ExpectOldKept checks it after each one,
    // so a failed attempt must not leave any trace that a later case would see. nSheet 2 is the
    // cancelled sheet.
    const ST_CASE cases[] = {
        {"sheet cancelled", "dhcp.eds", 2, FALSE, {"dhcp.eds"}, {"dhcp.eds mode 1"}},
        {"no copy rule", "dhcp.eds", 1, TRUE, {"dhcp.eds"}, {}},
        {"nothing built", "bad.eds", 1, FALSE, {"bad.eds"}, {}},
        {"file name beyond its field", "0123456789012345678901234567890123456789012345678.eds", 1, FALSE, {}, {}},
        {"no catalogue entry", "none.eds", 1, FALSE, {}, {}},
    };
    for (const ST_CASE& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        g_loaded.clear();
        m_sheets.clear();
        // The sheet result is set on every pass, because the last case leaves the loop and the
        // final replacement expects 1.
        m_nSheetResult = c.nSheet;
        CAppParamGroup* pModelProfile = ProfileOf(GetEquipListLink()->GetResources(), "EQUIPMENT_PROFILE_EIP");
        if (c.bNoCopyRule)
            pModelProfile->RemoveParam("SYS_CMD_COPY");
        EXPECT_FALSE(Change(c.pszFile));
        if (c.bNoCopyRule)
            AddEntry(pModelProfile, "SYS_CMD_COPY", "Rule Command Copy EDS");
        EXPECT_EQ(g_loaded, c.loaded);
        EXPECT_EQ(m_sheets, c.sheets);
        ExpectOldKept();
    }
    // The kept device can still be replaced afterwards.
    m_nSheetResult = 1;
    // A failed attempt leaves the device replaceable: the same file now goes in and the old key
    // disappears.
    EXPECT_TRUE(Change("dhcp.eds"));
    EXPECT_EQ(Child("EQUIPMENT_1"), nullptr);
}

} // namespace
