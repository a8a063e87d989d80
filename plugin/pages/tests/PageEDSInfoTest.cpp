// The EDS information page on a real sheet: the identification tree and the
// text copy of the EDS file that it opens.
#include "PagesTestSupport.h"

#include "pages/PageEDSInfo.h"

#include "common/PluginGlobals.h"

#include "platform/ui/PropertySheet.h"

#include "tarvic/TempDir.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

class CPageEDSInfoTest : public CPagesTest
{
protected:
    void SetUp() override
    {
        CPagesTest::SetUp();
        // The library path is global, so the old one is saved here and put back in TearDown;
        // otherwise later tests would keep resolving EDS files inside this fixture's folder.
        m_previousLibrary = GetEdsLibraryPath();
        // With the trailing slash, the node's INF_FILE_NAME "abc.eds" names m_tmp/abc.eds, which
        // is where the view test writes its source file.
        SetEdsLibraryPath(CString(m_tmp.Path().string().c_str()) + "/");
        // A node as the EDS analyser leaves it, with keys the page must hide.
        m_pNode.reset(AddGroup(nullptr, "DEV", "SLAVE_EIP", "Drive 7"));
        CAppParamGroup* pFile = AddGroup(m_pNode.get(), "FILE", nullptr, "File");
        AddText(pFile, "DescText", "Drive EDS")->SetName("Description");
        AddText(pFile, "REVISION", "1.2")->SetName("Revision");
        // HOMEURL, like VENDCODE, PRODCODE and COMMENT below, is left out of the tree the first
        // test expects, while CATALOG, with an empty value, still gets a row.
        AddText(pFile, "HOMEURL", "http://example.invalid")->SetName("Home");
        CAppParamGroup* pDevice = AddGroup(m_pNode.get(), "DEVICE", nullptr, "Device");
        AddText(pDevice, "VENDCODE", "90")->SetName("Vendor Code");
        AddText(pDevice, "VENDNAME", "Maker")->SetName("Vendor Name");
        AddText(pDevice, "PRODTYPESTR", "Drive")->SetName("Product Type");
        AddText(pDevice, "PRODCODE", "7")->SetName("Product Code");
        AddText(pDevice, "CATALOG", "")->SetName("Catalog");
        CAppParamGroup* pCapacity = AddGroup(m_pNode.get(), "CAPACITY", nullptr, "Capacity");
        AddText(pCapacity, "TSpec1", "TxRx, 8, 1000")->SetName("TSpec1");
        AddText(pCapacity, "TSpec2", "TxRx, 32, 500")->SetName("TSpec2");
        AddText(pCapacity, "MAXIOCONNECTIONS", "4")->SetName("Max IO");
        AddText(m_pNode.get(), "INF_FILE_NAME", "abc.eds")->SetName("EDS File");
        AddText(m_pNode.get(), "COMMENT", "hidden")->SetName("Comment");
    }

    void TearDown() override
    {
        // Undone in reverse of SetUp: the library path first, then the base fixture.
        SetEdsLibraryPath(m_previousLibrary);
        CPagesTest::TearDown();
    }

    // Shows the page on a sheet and runs the action once it is up.
    void Run(CPageEDSInfo& page, const std::function<void()>& act)
    {
        // The sheet keeps only a pointer to the page, so the caller's page must outlive this call,
        // which it does as a local of the test.
        CPropertySheet sheet("Device");
        sheet.AddPage(&page);
        // A zero-delay timer fires only once DoModal's loop is running, so the action sees the
        // page created; ending the dialog from inside it lets DoModal return, and without that the
        // test would stay in the modal loop.
        QTimer::singleShot(0, [&] {
            act();
            sheet.CDialog::EndDialog(IDCANCEL);
        });
        sheet.DoModal();
    }

    // The tree as "label{child,child}" text.
    static std::string Dump(CTreeCtrl& tree, HTREEITEM hItem)
    {
        std::string strText = tree.GetItemText(hItem).GetString();
        HTREEITEM hChild = tree.GetChildItem(hItem);
        if (hChild == nullptr)
            return strText;
        strText += "{";
        // bFirst keeps the comma off the first child, and each child recurses; a root "A" with
        // leaf children "B" and "C" gives "A{B,C}".
        for (bool bFirst = true; hChild != nullptr; hChild = tree.GetNextSiblingItem(hChild), bFirst = false)
            strText += (bFirst ? "" : ",") + Dump(tree, hChild);
        return strText + "}";
    }

    void ClickView(CPageEDSInfo& page)
    {
        // On this platform a control's m_hWnd is its Qt widget, so the cast finds the push button;
        // an ASSERT failure returns only from this helper, and the calling test goes on.
        auto* pButton = qobject_cast<QPushButton*>(page.GetDlgItem(CPageEDSInfo::IDC_VIEW_EDS)->m_hWnd);
        ASSERT_NE(pButton, nullptr);
        QTest::mouseClick(pButton, Qt::LeftButton);
    }

    CTempDir m_tmp;
    CString m_previousLibrary;
    std::unique_ptr<CAppParamGroup> m_pNode;
};

TEST_F(CPageEDSInfoTest, ShowsTheIdentificationKeysOnly)
{
    CPageEDSInfo page(m_pNode.get(), &m_resources);
    EXPECT_EQ("EDS tab", std::string(page.m_strHelpTopic.GetString()));
    Run(page, [&] {
        CTreeCtrl& tree = page.GetTree();
        const HTREEITEM hRoot = tree.GetRootItem();
        ASSERT_NE(hRoot, nullptr);
        // A single root with no siblings: the node itself, with its groups below.
        EXPECT_EQ(nullptr, tree.GetNextSiblingItem(hRoot));
        // Vendor and product codes are shown through their texts only; an empty value by its name alone.
        EXPECT_EQ("Drive 7{File{Description : Drive EDS,Revision : 1.2},"
                  "Device{Vendor Name : Maker,Product Type : Drive,Catalog},"
                  "Capacity{TSpec1 : TxRx, 8, 1000,TSpec2 : TxRx, 32, 500,Max IO : 4},EDS File : abc.eds}",
                  Dump(tree, hRoot));
        int nImage = -1;
        int nSelected = -1;
        // The root's normal and selected images are both the "Equipment Active" picture, and the
        // root starts expanded.
        ASSERT_TRUE(tree.GetItemImage(hRoot, nImage, nSelected));
        EXPECT_EQ(static_cast<int>(m_resources.GetImageIndex("Equipment Active", "")), nImage);
        EXPECT_EQ(nImage, nSelected);
        EXPECT_EQ(TVIS_EXPANDED, tree.GetItemState(hRoot, TVIS_EXPANDED));
        EXPECT_EQ("EDS File", std::string(page.GetPageTitle().GetString()));
        Shot(page.GetParent()->m_hWnd, "eds-info-page");
    });
}

TEST_F(CPageEDSInfoTest, KeyTestIgnoresCaseAndFindsTSpecAnywhere)
{
    // Matching ignores case and is exact for ordinary keys, so "VENDNAMEX" is refused; any key
    // containing "tspec" in any case is shown. VENDCODE and PRODCODE are refused though they are
    // on the node, and so is the empty key.
    const struct {
        const char* pszKey;
        BOOL bShown;
    } cases[] = {{"VENDNAME", TRUE}, {"vendName", TRUE}, {"MaxConsumersPerMCast", TRUE}, {"TSpec12", TRUE},
                 {"xtspecx", TRUE}, {"VENDCODE", FALSE}, {"PRODCODE", FALSE}, {"VENDNAMEX", FALSE},
                 {"", FALSE}};
    for (const auto& c : cases)
        EXPECT_EQ(c.bShown, CPageEDSInfo::IsShownKey(c.pszKey)) << c.pszKey;
    CPageEDSInfo page(m_pNode.get(), &m_resources);
    // A null node given to GetNodeLabel throws instead of giving a label.
    EXPECT_THROW(page.GetNodeLabel(nullptr), CAppException);
}

TEST_F(CPageEDSInfoTest, ViewWritesAnUpperCaseTextCopyAndOpensIt)
{
    const std::filesystem::path source = m_tmp.Path() / "abc.eds";
    CTempDir::WriteText(source, "[File]\nDescText = \"first\";\n");
    // A read-only library file still gives a copy the viewer may change.
    std::filesystem::permissions(source, std::filesystem::perms::owner_read);
    // The copy goes into a "temp" folder under the library and takes the source's stem in upper
    // case with ".txt", so "abc.eds" becomes "temp/ABC.txt".
    const std::filesystem::path copy = m_tmp.Path() / "temp" / "ABC.txt";
    CPageEDSInfo page(m_pNode.get(), &m_resources);
    Run(page, [&] {
        ClickView(page);
        ASSERT_EQ(1u, m_opened.size());
        EXPECT_EQ(copy.string(), m_opened[0]);
        EXPECT_EQ("[File]\nDescText = \"first\";\n", CTempDir::ReadText(copy));
        // The copy is writable even though the source was owner-read-only.
        EXPECT_NE(std::filesystem::perms::none,
                  std::filesystem::status(copy).permissions() & std::filesystem::perms::owner_write);
        // A second view overwrites the copy.
        std::filesystem::permissions(source, std::filesystem::perms::owner_all);
        CTempDir::WriteText(source, "second");
        ClickView(page);
        EXPECT_EQ(2u, m_opened.size());
        EXPECT_EQ("second", CTempDir::ReadText(copy));
        // Neither view raised a message box.
        EXPECT_TRUE(m_boxes.empty());
    });
}

TEST_F(CPageEDSInfoTest, BadOrMissingFileCopiesAndOpensNothing)
{
    // The file exists in the library but is not an .eds file, so the "secret.txt" case checks that
    // an existing file is still refused.
    CTempDir::WriteText(m_tmp.Path() / "secret.txt", "not an eds");
    const struct {
        const char* pszName; // null: no INF_FILE_NAME at all
        size_t nBoxes;
    } cases[] = {{"missing.eds", 1}, {"../abc.eds", 1}, {"sub/abc.eds", 1}, {"sub\\abc.eds", 1},
                 {"secret.txt", 1}, {".eds", 1}, {nullptr, 0}};
    for (const auto& c : cases) {
        // m_boxes and m_opened build up across runs, so they are emptied for each case.
        m_boxes.clear();
        m_opened.clear();
        // The null case removes the key and nothing adds it back, so it comes after the cases that
        // set it.
        if (c.pszName == nullptr)
            m_pNode->RemoveParam("INF_FILE_NAME");
        else
            m_pNode->SetValue("INF_FILE_NAME", CString(c.pszName));
        CPageEDSInfo page(m_pNode.get(), &m_resources);
        Run(page, [&] { ClickView(page); });
        EXPECT_TRUE(m_opened.empty()) << (c.pszName ? c.pszName : "(none)");
        ASSERT_EQ(c.nBoxes, m_boxes.size()) << (c.pszName ? c.pszName : "(none)");
        if (c.nBoxes != 0) {
            EXPECT_EQ("Impossible to copy file.", m_boxes[0]);
        }
    }
    // Besides showing nothing, the refused names left no upper-cased copies in the temp folder.
    EXPECT_FALSE(std::filesystem::exists(m_tmp.Path() / "temp" / "SECRET.txt"));
    EXPECT_FALSE(std::filesystem::exists(m_tmp.Path() / "temp" / "MISSING.txt"));
}

} // namespace
