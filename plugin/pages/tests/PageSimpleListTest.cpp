// The simple list page on a real sheet: its tab, its columns and the rows of
// the general keys drawn bold on their highlight colour.
#include "PagesTestSupport.h"

#include "pages/PageSimpleList.h"

#include "platform/ui/PropertySheet.h"

#include <QImage>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

class CPageSimpleListTest : public CPagesTest
{
protected:
    void Run(CPageSimpleList& page, const std::function<void()>& act)
    {
        CPropertySheet sheet("Channel");
        sheet.AddPage(&page);
        QTimer::singleShot(0, [&] {
            act();
            sheet.CDialog::EndDialog(IDCANCEL);
        });
        sheet.DoModal();
    }

    // The colour drawn at the far end of a row's value cell, clear of its text.
    static QColor RowColor(CMFCCtrlList& list, int nRow)
    {
        CRect rc;
        EXPECT_TRUE(list.GetSubItemRect(nRow, 1, LVIR_BOUNDS, rc));
        // The rectangle is in the control's client coordinates, header included.
        const QImage image = list.m_hWnd->grab().toImage();
        return image.pixelColor(rc.right - 3, (rc.top + rc.bottom) / 2);
    }
};

TEST_F(CPageSimpleListTest, TabIsTheGroupNameAndGeneralKeysAreHighlighted)
{
    std::unique_ptr<CAppParamGroup> pChannel(AddGroup(nullptr, "CHANNEL", "CHANNEL"));
    CAppParamGroup* pGeneral = AddGroup(pChannel.get(), "GEN_GROUP_GENERAL", nullptr, "General");
    // Exact keys only: a longer key or another case is an ordinary row.
    const struct {
        const char* pszKey;
        BOOL bHighlighted;
    } rows[] = {{"GEN_NAME", TRUE}, {"GEN_NAMEX", FALSE}, {"GEN_TIME_OUT", TRUE}, {"GEN_PLC_SCAN_TIME", TRUE},
                {"GEN_COMMENT", FALSE}};
    for (const auto& row : rows)
        AddText(pGeneral, row.pszKey, "some value")->SetName(row.pszKey);
    // Group keys ignore case, so the lower-case key is checked on its own.
    EXPECT_FALSE(CPageSimpleList::IsHighlightedKey("gen_name"));

    CPageSimpleList page(pGeneral, &m_resources, "General tab");
    EXPECT_EQ("General", std::string(page.GetPageTitle().GetString()));
    EXPECT_EQ("General tab", std::string(page.m_strHelpTopic.GetString()));
    EXPECT_EQ(m_resources.FindProfile(pChannel.get()), page.GetHelpProfile());
    Run(page, [&] {
        CMFCCtrlList& list = page.GetList();
        ASSERT_EQ(3, list.GetColumnCount());
        ASSERT_EQ(5, list.GetItemCount());
        const QColor highlight(0xD9, 0xF6, 0x7F);
        for (int nRow = 0; nRow < list.GetItemCount(); ++nRow) {
            const CString strKey = list.GetRowParam(nRow)->GetKey();
            const BOOL bExpected = CPageSimpleList::IsHighlightedKey(strKey);
            EXPECT_EQ(bExpected == TRUE, RowColor(list, nRow) == highlight) << strKey.GetString();
        }
        for (const auto& row : rows)
            EXPECT_EQ(row.bHighlighted, CPageSimpleList::IsHighlightedKey(row.pszKey)) << row.pszKey;
        Shot(page.GetParent()->m_hWnd, "simple-list-page");
    });
}

TEST_F(CPageSimpleListTest, WithoutAGroupThreeEmptyColumnsAndNoTitle)
{
    CPageSimpleList page(nullptr, &m_resources, "Ethernet tab");
    EXPECT_EQ(nullptr, page.GetHelpProfile());
    Run(page, [&] {
        EXPECT_EQ(3, page.GetList().GetColumnCount());
        EXPECT_EQ(0, page.GetList().GetItemCount());
        EXPECT_TRUE(page.GetPageTitle().IsEmpty());
    });
}

} // namespace
