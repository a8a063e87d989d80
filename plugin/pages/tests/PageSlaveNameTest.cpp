// The local slave page over the channel's tree: a name that the host's item
// database refuses keeps the page open, and nothing else is stored.
#include "DeviceNodesFixture.h"
#include "UiTestSupport.h"

#include "pages/NextPrevSheet.h"
#include "pages/PageSlaveGeneral.h"

#include "common/AppCtrlTreeViewNode.h"
#include "common/BaseLnkConfig.h"

#include <QTimer>

#include <string>
#include <vector>

namespace {

// The item database: it refuses one name and records what it was asked.
class CRefusingTags : public CRecordingTags
{
public:
    BOOL CheckEquipmentName(TAG_EQUIP_HANDLE, CString& strName) override
    {
        m_asked.emplace_back(strName.GetString());
        return strName != m_strRefused;
    }
    CString m_strRefused = "TAKEN";
    std::vector<std::string> m_asked;
};

class PageSlaveNameTest : public DeviceNodesTest
{
protected:
    void SetUp() override
    {
        DeviceNodesTest::SetUp();
        EnsureApp();
        m_pSlave = m_pConfigRoot->SetAt("SLAVE_1", new CAppParamGroup("Local slave"));
        m_pSlave->SetAlias("SLAVE_EIP");
        m_pSlave->SetAt("EQUIP_TYPE", new CAppParamValue())->SetValue(CString("EQUIP_SERVER"));
        m_pSlave->SetAt(KEY_TOPIC_NAME, new CAppParamValue())->SetValue(CString("SLAVE_A"));
        m_pSlave->SetAt(KEY_COMMENT, new CAppParamValue())->SetValue(CString("first"));
        m_pSlave->SetAt(KEY_EQUIPMENT_STATE, new CAppParamNumeric())->SetValue(static_cast<DWORD>(1));
        m_pSlave->SetAt("KESTRANE NUMBER", new CAppParamNumeric())->SetValue(static_cast<DWORD>(5));
        const struct
        {
            const char* pszKey;
            long nType;
            long nSize;
        } assemblies[] = {{"ASSY_0", 2, 32}, {"ASSY_1", 3, 64}, {"ASSY_2", 1, 10}};
        for (const auto& a : assemblies) {
            CAppParamGroup* pAssembly = m_pSlave->SetAt(a.pszKey, new CAppParamGroup());
            pAssembly->SetAt("LINK_IO_ASSY_TYPE", new CAppParamNumeric())->SetValue(a.nType);
            pAssembly->SetAt("LINK_IO_ASSY_INSTANCE", new CAppParamNumeric())->SetValue(100L);
            pAssembly->SetAt("LINK_IO_ASSY_SIZE", new CAppParamNumeric())->SetValue(a.nSize);
        }
        // The channel's tree holds the slave's item, which the item database is asked about.
        CAppCtrlTreeViewNode* pTreeNode = GetUserConfigLink()->GetTreeNode();
        pTreeNode->Init(&m_channelTree.Tree(), FALSE, "SYS_ROOT");
        ASSERT_NE(pTreeNode->InsertParam(m_pSlave, TVI_ROOT, m_pSlave->GetKey()), nullptr);
        SetTagConsoleInterface(&m_refusing);
    }
    void TearDown() override
    {
        SetTagConsoleInterface(nullptr);
        GetUserConfigLink()->GetTreeNode()->Detach();
        DeviceNodesTest::TearDown();
    }

    CTreeHost m_channelTree;
    CRefusingTags m_refusing;
    CAppParamGroup* m_pSlave = nullptr;
};

TEST_F(PageSlaveNameTest, ARefusedNameKeepsThePage)
{
    CPageSlaveGeneral page(m_pSlave, nullptr);
    CEDSSheet sheet("Local slave");
    sheet.AddPage(&page);
    bool bStayed = false;
    QTimer::singleShot(0, [&] {
        page.GetDlgItem(CPageSlaveGeneral::IDC_NAME)->SetWindowText("TAKEN");
        page.GetDlgItem(CPageSlaveGeneral::IDC_COMMENT)->SetWindowText("second");
        sheet.EndSheet(CNextPrevSheet::EN_RESULT_OK);
        bStayed = sheet.m_hWnd != nullptr && sheet.m_hWnd->isVisible();
        CString strKept;
        m_pSlave->GetValue(KEY_COMMENT, strKept);
        EXPECT_EQ(strKept, "first");
        // An accepted name lets the page go.
        page.GetDlgItem(CPageSlaveGeneral::IDC_NAME)->SetWindowText("FREE");
        sheet.EndSheet(CNextPrevSheet::EN_RESULT_OK);
    });
    EXPECT_EQ(sheet.DoModal(), CNextPrevSheet::EN_RESULT_OK);
    EXPECT_TRUE(bStayed);
    EXPECT_EQ(m_refusing.m_asked, (std::vector<std::string>{"TAKEN", "FREE"}));
    CString strComment;
    ASSERT_TRUE(m_pSlave->GetValue(KEY_COMMENT, strComment));
    EXPECT_EQ(strComment, "second");
    CString strName;
    ASSERT_TRUE(m_pSlave->GetValue(KEY_TOPIC_NAME, strName));
    EXPECT_EQ(strName, "FREE");
}

// The page shows the name the item database keeps for the slave; a copy of it (Devices > Copy) is not
// known there and gets a free name, so that its sheet can be left with OK as it opens.
TEST_F(PageSlaveNameTest, TheNameIsTheDatabasesAndACopyGetsAFreeOne)
{
    const UINT nBefore = GetCurrentCommand();
    for (const auto& [nCommand, pszName] : {std::pair{20005u, "FROM_DATABASE"}, std::pair{20001u, "DEVICE_A"}}) {
        SCOPED_TRACE(nCommand);
        SetCurrentCommand(nCommand);
        CPageSlaveGeneral page(m_pSlave, nullptr);
        CEDSSheet sheet("Local slave");
        sheet.AddPage(&page);
        CString strShown;
        QTimer::singleShot(0, [&] {
            page.GetDlgItem(CPageSlaveGeneral::IDC_NAME)->GetWindowText(strShown);
            sheet.EndSheet(CNextPrevSheet::EN_RESULT_OK);
        });
        EXPECT_EQ(sheet.DoModal(), CNextPrevSheet::EN_RESULT_OK);
        EXPECT_EQ(strShown, pszName);
        CString strName;
        ASSERT_TRUE(m_pSlave->GetValue(KEY_TOPIC_NAME, strName));
        EXPECT_EQ(strName, pszName);
    }
    SetCurrentCommand(nBefore);
}

} // namespace
