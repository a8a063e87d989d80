// The tree node helper over a real tree control.
#include "LinkTestSupport.h"

#include "common/AppTreeItemData.h"

#include "vantor/AppException.h"

// Each test gets a host tree control and a node helper bound to it in SetUp, plus m_owned, which
// owns every parameter the helper's items point at.
class TreeViewNodeTest : public CLinkTest
{
protected:
    void SetUp() override
    {
        CLinkTest::SetUp();
        // The root key passed here is the one FindItem maps to TVI_ROOT, matched in any case (the
        // first test looks up "sys_root" and gets TVI_ROOT).
        m_node.Init(&m_host.Tree(), FALSE, "SYS_ROOT");
    }
    void TearDown() override
    {
        // Clears the tree and the helper's key map before the base class tears down, so no item or
        // its data outlives the test.
        m_node.DeleteAllItems();
        CLinkTest::TearDown();
    }
    // The name becomes the item's text (the first test reads back "Device") and the key is what
    // the helper maps the item under. The group goes into m_owned, so the tree only borrows it.
    CAppParamGroup* Param(const char* pszKey, const char* pszName)
    {
        auto* p = new CAppParamGroup(pszName);
        p->SetKey(pszKey);
        m_owned.SetAt(pszKey, p);
        return p;
    }
    CTreeHost m_host;
    CAppCtrlTreeViewNode m_node;
    // Destroyed before m_node and m_host, in reverse declaration order. TearDown has already
    // emptied the tree by then, so no item still refers to these groups.
    CAppParamGroup m_owned;
};

TEST_F(TreeViewNodeTest, KeysMatchInAnyCaseAndTheRootKeyIsTheRoot)
{
    // With an empty third argument the item is mapped under the parameter's own key, here dev_1. A
    // non-empty one replaces it, as the shared-key test shows.
    HTREEITEM hItem = m_node.InsertParam(Param("dev_1", "Device"), TVI_ROOT, "");
    ASSERT_NE(hItem, nullptr);
    EXPECT_EQ(m_node.FindItem(CString("dev_1")), hItem);
    EXPECT_EQ(m_node.FindItem(CString("DEV_1")), hItem);
    EXPECT_EQ(m_node.FindItem(CString("Dev_1")), hItem);
    EXPECT_EQ(m_node.FindItem(CString("sys_root")), TVI_ROOT);
    EXPECT_EQ(m_node.FindItem(CString("nothing")), nullptr);
    EXPECT_EQ(m_host.Tree().GetItemText(hItem), "Device");
    // The state is checked on a tree initialised with FALSE. The callback test re-initialises with
    // TRUE.
    EXPECT_NE(m_host.Tree().GetItemState(hItem, TVIS_EXPANDED), 0u) << "fixed-text items go in expanded";

    // A root key given in small letters never matches.
    CAppCtrlTreeViewNode lower;
    // A helper with no tree is enough here, since FindItem only consults the key map and the root
    // key.
    lower.Init(nullptr, FALSE, "sys_root");
    EXPECT_EQ(lower.FindItem(CString("sys_root")), nullptr);
}

TEST_F(TreeViewNodeTest, ItemDataHoldsTheParameterAndTheItem)
{
    CAppParamGroup* p = Param("A", "a");
    HTREEITEM hItem = m_node.InsertParam(p, TVI_ROOT, "");
    // The tree's item data holds a CAppTreeItemData pointer that joins the parameter to its item.
    auto* pData = reinterpret_cast<CAppTreeItemData*>(m_host.Tree().GetItemData(hItem));
    ASSERT_NE(pData, nullptr);
    EXPECT_EQ(pData->GetParam(), p);
    EXPECT_EQ(pData->GetItem(), hItem);
    EXPECT_EQ(pData->GetData(), 0);
    EXPECT_FALSE(pData->IsParamNull());
    EXPECT_EQ(m_node.GetParam(hItem), p);
}

TEST_F(TreeViewNodeTest, SetItemLabelOnACallbackTreeChangesNothing)
{
    HTREEITEM hItem = m_node.InsertParam(Param("A", "a"), TVI_ROOT, "");
    m_node.SetItemLabel("changed", hItem);
    EXPECT_EQ(m_host.Tree().GetItemText(hItem), "changed");

    // The same helper is re-bound to the same tree in callback mode. Item A stays in the tree.
    m_node.Init(&m_host.Tree(), TRUE, "SYS_ROOT");
    HTREEITEM hCallback = m_node.InsertParam(Param("B", "b"), TVI_ROOT, "");
    m_node.SetItemLabel("changed", hCallback);
    // Items of a callback tree store no text of their own, so the label request leaves it empty.
    EXPECT_EQ(m_host.Tree().GetItemText(hCallback), "");
    m_node.SelectItem(hCallback);
    // A null item falls back to the selected item, which was just set to hCallback.
    m_node.SetItemLabel("changed", nullptr);
    EXPECT_EQ(m_host.Tree().GetItemText(hCallback), "");
}

TEST_F(TreeViewNodeTest, DeleteItemTakesTheDescendantsWithTheirDataAndKeys)
{
    CAppParamGroup* pTop = Param("TOP", "top");
    HTREEITEM hTop = m_node.InsertParam(pTop, TVI_ROOT, "");
    HTREEITEM hChild = m_node.InsertParam(Param("CHILD", "child"), hTop, "");
    m_node.InsertParam(Param("GRANDCHILD", "grandchild"), hChild, "");
    m_node.InsertParam(Param("OTHER", "other"), TVI_ROOT, "");
    // Four items: TOP with CHILD and GRANDCHILD below it, and OTHER beside it.
    ASSERT_EQ(m_host.Tree().GetCount(), 4u);

    // Deleting by parameter returns the removed item's handle. The second call returns null
    // because the key is gone.
    EXPECT_EQ(m_node.DeleteItem(pTop), hTop);
    EXPECT_EQ(m_host.Tree().GetCount(), 1u);
    for (const char* pszKey : {"TOP", "CHILD", "GRANDCHILD"})
        EXPECT_EQ(m_node.FindItem(CString(pszKey)), nullptr) << pszKey;
    EXPECT_NE(m_node.FindItem(CString("OTHER")), nullptr);
    // Only OTHER's key is left in the map.
    EXPECT_EQ(m_node.GetMappedCount(), 1);
    // Item data of the deleted items is freed (the leak checker would say otherwise).
    EXPECT_EQ(m_node.DeleteItem(pTop), nullptr);
}

TEST_F(TreeViewNodeTest, GetParamWithoutItemOrSelectionIsNull)
{
    EXPECT_EQ(m_node.GetParam(nullptr), nullptr);
    m_node.InsertParam(Param("A", "a"), TVI_ROOT, "");
    m_host.Tree().SelectItem(nullptr);
    // A null item with no selection yields null rather than an exception.
    EXPECT_NO_THROW(EXPECT_EQ(m_node.GetParam(nullptr), nullptr));

    // An item the helper did not insert has no data: that is a programming error.
    HTREEITEM hForeign = m_host.Tree().InsertItem("foreign");
    // The item was inserted straight into the tree, not through the helper. It is removed by hand
    // right after the check.
    EXPECT_THROW(m_node.GetParam(hForeign), CAppException);
    m_host.Tree().DeleteItem(hForeign);

    CAppCtrlTreeViewNode unbound;
    // A helper that was never given a tree throws on insert.
    EXPECT_THROW(unbound.InsertParam(Param("Z", "z"), TVI_ROOT, ""), CAppException);
}

TEST_F(TreeViewNodeTest, TwoParametersUnderOneKeyKeepTheLaterItem)
{
    CAppParamGroup* pFirst = Param("FIRST", "first");
    // "shared" and "SHARED" are one key, since keys match in any case. The second insert takes the
    // mapping over.
    HTREEITEM hFirst = m_node.InsertParam(pFirst, TVI_ROOT, "shared");
    HTREEITEM hSecond = m_node.InsertParam(Param("SECOND", "second"), TVI_ROOT, "SHARED");
    EXPECT_NE(hFirst, hSecond);
    EXPECT_EQ(m_node.FindItem(CString("shared")), hSecond);
    // Only the item currently held under a key counts as known.
    EXPECT_FALSE(m_node.IsKnownItem(hFirst));
    EXPECT_TRUE(m_node.IsKnownItem(hSecond));
    // Deleting the earlier item leaves the later one's key alone.
    m_node.DeleteItemData(hFirst);
    EXPECT_EQ(m_node.FindItem(CString("shared")), hSecond);
}

TEST_F(TreeViewNodeTest, WalkAndMessages)
{
    m_node.InsertParam(Param("A", "a"), TVI_ROOT, "");
    m_node.InsertParam(Param("B", "b"), TVI_ROOT, "");
    std::vector<std::string> keys;
    // The map is walked in no set order, hence the sort before comparing.
    POSITION pos = m_node.GetStartPosition();
    while (pos != nullptr) {
        CString strKey;
        HTREEITEM hItem = nullptr;
        m_node.GetNextAssoc(pos, strKey, hItem);
        keys.emplace_back(strKey.GetString());
        EXPECT_EQ(m_node.FindItem(strKey), hItem);
    }
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"A", "B"}));
    // The test tree records each message it is sent. The pair's second holds the last argument,
    // 42.
    m_node.SendTreeMessage(0x400, 7, 42);
    ASSERT_EQ(m_host.Tree().m_servers.size(), 1u);
    EXPECT_EQ(m_host.Tree().m_servers[0].second, 42);
    m_node.DeleteAllItems();
    EXPECT_EQ(m_host.Tree().GetCount(), 0u);
    EXPECT_EQ(m_node.GetMappedCount(), 0);
}
