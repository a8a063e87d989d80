// The item sheets opened from a channel's item list, as the program installs them.
#include "PluginFixture.h"

#include "ChildFrameChan.h"
#include "DlgItemName.h"
#include "DocChan.h"
#include "ItemAddProp.h"
#include "ItemDialogResources.h"
#include "ListViewTag.h"
#include "MainConfigView.h"
#include "MainFrame.h"
#include "PageItems.h"
#include "PageTagGen.h"
#include "TagDatabase.h"
#include "TagSheet.h"
#include "TreeViewChan.h"
#include "platform/ui/DrawnTexts.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstring>
#include <string>
#include <vector>
#include <functional>

namespace {

// Fixture built on the plug-in one: its SetUp picks protocol A and an address and rebuilds the
// configuration view, so that a channel child frame is active, and its helpers reach that frame,
// its document and a device with one block.
class ItemSheetsViewTest : public PluginFixture
{
protected:
    void SetUp() override
    {
        PluginFixture::SetUp();
        // A fatal failure in the base SetUp leaves no application to set up, so the rest is
        // skipped.
        if (HasFatalFailure()) return;
        CConfigSettings& s = m_pApp->GetSettings();
        s.SetProtocol(PROTO_A);
        s.SetIpAddress({192, 168, 1, 10});
        ASSERT_NE(m_pApp->GetMainFrame(), nullptr);
        m_pApp->GetMainFrame()->GetConfigView()->RebuildFromSettings();
        m_pApp->GetMainFrame()->OnIdleUpdateCmdUI();
        // Three rounds let the events posted by the rebuild and the idle update run before a test
        // looks at the windows.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    // Null when the active MDI child is not a channel frame; Doc is then null too.
    CChildFrameChan* Child() { return dynamic_cast<CChildFrameChan*>(m_pApp->GetMainFrame()->MDIGetActive()); }
    CDocChan* Doc() { return Child() ? dynamic_cast<CDocChan*>(Child()->GetActiveDocument()) : nullptr; }
    // A device node as the plug-in adds one, with a block K1 of 16 words; its items enabled.
    HTREEITEM AddDeviceWithBlock()
    {
        CTagDatabase* pBase = Doc()->GetTagDatabase();
        CTreeCtrl& tree = Child()->GetTreeView()->GetTreeCtrl();
        HTREEITEM hDevice = tree.InsertItem("plug-in device", TVI_ROOT);
        tree.SetItemData(hDevice, 4242);
        // The tree item's handle doubles as the equipment handle, which is how the tests later
        // find this device with FindEquipment.
        pBase->ModuleBegin(reinterpret_cast<TAG_EQUIP_HANDLE>(hDevice), 1, -1, 1, 0);
        pBase->AddTopic("Block", 0, "K1", 16, 0);
        pBase->ModuleEnd();
        pBase->EnableItems();
        return hDevice;
    }
};

// Plug is the block's one item; the Add Item sheet must add two more, among them V5, and the
// properties sheet opened on V5 must show bit position 5 and take the new name V5b.
TEST_F(ItemSheetsViewTest, AddItemsAndPropertiesFromTheItemList)
{
    ASSERT_NE(Child(), nullptr);
    CTagDatabase* pBase = Doc()->GetTagDatabase();
    CTreeCtrl& tree = Child()->GetTreeView()->GetTreeCtrl();
    const HTREEITEM hDevice = AddDeviceWithBlock();
    const auto h = reinterpret_cast<TAG_EQUIP_HANDLE>(hDevice);
    CTagItem plug{};
    std::strcpy(plug.m_szName, "Plug");
    plug.m_enCategory = 1;
    plug.m_dwNbIfArray = 1;
    plug.m_byIsReadOnly = 1;
    ASSERT_EQ(pBase->InsertItem(&plug, "K1"), TAG_INSERT_OK);
    CTagEquipment* pEquipment = pBase->FindEquipment(h);
    ASSERT_NE(pEquipment, nullptr);
    // Selecting the block's tree item fills the upper list with its items, here only Plug.
    tree.SelectItem(pEquipment->m_topics.front()->m_hItem);
    CListViewTag* pUpper = Child()->GetUpperList();
    ASSERT_NE(pUpper, nullptr);
    CListCtrl& list = pUpper->GetListCtrl();
    ASSERT_EQ(list.GetItemCount(), 1);

    // The handler is set before AddItems opens the sheet and runs while the sheet is modal; the
    // inner one likewise waits for the name dialog that OnDefine opens.
    OnModal<CItemAddProp>([](CItemAddProp& sheet) {
        auto& page = *static_cast<CPageItems*>(sheet.GetPage(0));
        page.Click({5, 6});
        OnModal<CDlgItemName>([](CDlgItemName& dlg) {
            dlg.SetDlgItemText(IDC_ITEM_NAME_EDIT, "V*");
            dlg.SendMessage(WM_COMMAND, IDOK, 0);
        });
        page.OnDefine();
        // F1 on the page's list asks for help; the request is looked for in the logger's records
        // once the sheet has closed.
        QTest::keyClick(page.GetList().GetSafeHwnd(), Qt::Key_F1);
        sheet.SendMessage(WM_COMMAND, IDOK, 0);
    });
    pUpper->AddItems();
    bool bHelpAsked = false;
    for (const ST_MESSAGE_RECORD& r : m_pApp->GetLogger().GetRecords())
        bHelpAsked = bHelpAsked || r.strText.str().find("Add Item Window") != std::string::npos;
    EXPECT_TRUE(bHelpAsked) << "F1 asks for the sheet's help topic";
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(Doc()->GetTagModified(), 1);
    // After OK every item of the block is back to edit state 0.
    for (const CTagItem& item : pEquipment->m_topics.front()->m_items) EXPECT_EQ(item.m_nEditState, 0);

    int nRow = -1;
    for (int r = 0; r < list.GetItemCount(); ++r)
        if (list.GetItemText(r, 0) == "V5") nRow = r;
    ASSERT_GE(nRow, 0);
    // Only the V5 row stays selected, so ShowProperties opens the sheet on that one item.
    for (int r = 0; r < list.GetItemCount(); ++r) list.SetItemState(r, r == nRow ? LVIS_SELECTED : 0, LVIS_SELECTED);
    std::string strOffset;
    OnModal<CTagSheet>([&](CTagSheet& sheet) {
        auto& page = *static_cast<CPageTagGen*>(sheet.GetActivePage());
        CString str;
        page.GetDlgItemText(IDC_TAG_BIT_POSITION, str);
        // The field is read inside the handler, because the sheet is gone once ShowProperties
        // returns.
        strOffset = str.GetString();
        page.SetDlgItemText(IDC_TAG_NAME, "V5b");
        sheet.SendMessage(WM_COMMAND, IDOK, 0);
    });
    pUpper->ShowProperties();
    EXPECT_EQ(strOffset, "5");
    EXPECT_EQ(list.GetItemText(nRow, 0), "V5b");
}

// The item lists show their heads and cells whole at any width of the window: the panes end after the
// last column that fits beside the tree, the columns past it are scrolled to.
TEST_F(ItemSheetsViewTest, TheItemListsShowTheirColumnsWhole)
{
    ASSERT_NE(Child(), nullptr);
    CTagDatabase* pBase = Doc()->GetTagDatabase();
    CTreeCtrl& tree = Child()->GetTreeView()->GetTreeCtrl();
    const HTREEITEM hDevice = AddDeviceWithBlock();
    const auto h = reinterpret_cast<TAG_EQUIP_HANDLE>(hDevice);
    CTagItem bit{};
    std::strcpy(bit.m_szName, "Bit");
    bit.m_enCategory = 1;
    bit.m_dwNbIfArray = 1;
    ASSERT_EQ(pBase->InsertItem(&bit, "K1"), TAG_INSERT_OK);
    CTagEquipment* pEquipment = pBase->FindEquipment(h);
    ASSERT_NE(pEquipment, nullptr);
    QWidget* pMain = m_pApp->GetMainFrame()->GetSafeHwnd();
    // At each width the selection moves to the device and back to the block after the resize has
    // been processed.
    for (const int nWidth : {800, 1024, 1600}) {
        SCOPED_TRACE(nWidth);
        pMain->resize(nWidth, 760);
        QApplication::processEvents();
        tree.SelectItem(hDevice);
        tree.SelectItem(pEquipment->m_topics.front()->m_hItem);
        QApplication::processEvents();
        ASSERT_TRUE(Child()->ItemPanesShown());
        // CutTextsOfWindow must find no text cut short anywhere in the child frame.
        EXPECT_EQ(CutTextsOfWindow(*Child()->GetSafeHwnd()), std::vector<std::string>{});
    }
    // The folder is made first, since saving a picture into a missing folder fails; the picture is
    // kept in the build tree's gallery.
    QDir().mkpath(QString::fromUtf8(TARVIC_BINARY_DIR) + QStringLiteral("/gallery"));
    pMain->grab().save(QString::fromUtf8(TARVIC_BINARY_DIR) + QStringLiteral("/gallery/item_lists_whole.png"));
}

} // namespace
