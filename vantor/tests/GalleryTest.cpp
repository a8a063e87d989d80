// Builds each control of the library in one dialog and saves a picture of it
// in the build folder for reviewers.
#include "ControlsTestSupport.h"

#include "vantor/AppCtrlButton.h"
#include "vantor/AppCtrlEditNumeric.h"
#include "vantor/AppCtrlMaskEdit.h"
#include "vantor/AppCtrlRuntime.h"
#include "vantor/AppCtrlTree.h"
#include "vantor/AppDialog.h"
#include "vantor/AppImageList.h"

#include "platform/ui/ImageList.h"
#include "platform/ui/Menu.h"
#include "platform/ui/UiResources.h"

#include <QDir>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <map>

#include <gtest/gtest.h>

namespace {

// The WCAG contrast ratio of two colours: 1 (none) to 21 (black on white).
double Luminance(QRgb rgb)
{
    // Turns one sRGB channel (0..255) into linear light: scaled values up to 0.03928 are divided
    // by 12.92, and higher ones go through the 2.4 power curve. For example, 255 gives 1.0 and 0
    // gives 0.
    auto channel = [](int v) {
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // Weights the linear channels into relative luminance, so white gives 1 and black gives 0.
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double Contrast(QRgb a, QRgb b)
{
    const double la = Luminance(a), lb = Luminance(b);
    // Adding 0.05 to both keeps the ratio finite for black. White on black gives (1 + 0.05) / (0 +
    // 0.05) = 21, and equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the text in a rectangle of a picture: its most common colour
// is the background, the colour furthest from it the text.
double TextContrast(const QImage& image, const QRect& rect)
{
    std::map<QRgb, int> counts;
    // Counts every pixel of the rectangle, right and bottom edges included. Alpha is forced
    // opaque, so pixels that differ only in alpha count as one colour.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    // An empty or inverted rectangle yields no pixels and a contrast of 0, which fails any
    // threshold.
    if (counts.empty())
        return 0;
    const QRgb back = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
    })->first;
    // Starting at 1 makes a single-colour cell report 1. Otherwise the result is the largest
    // contrast of any colour present against the background.
    double best = 1;
    for (const auto& [rgb, n] : counts)
        best = std::max(best, Contrast(rgb, back));
    return best;
}

// Four icons of distinct colours, as a deliverable's image resources hold them.
class CGalleryIcons : public IUiResources
{
public:
    // Hue steps by 90 degrees on nID mod 4, so ids 500 to 503 get hues 0, 90, 180 and 270 (500 % 4
    // = 0), all at the same saturation and value.
    static QColor Colour(UINT nID) { return QColor::fromHsv(static_cast<int>(nID % 4) * 90, 220, 200); }
    CString LoadString(UINT) override { return CString(); }
    QImage LoadImage(UINT nID) override
    {
        // Only ids 500 to 503 give an image, a 16x16 square filled with its colour. Any other id
        // gives a null image.
        if (nID < 500 || nID > 503)
            return QImage();
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Colour(nID));
        return image;
    }
};

// Names and icons of the tree's nodes, asked while the tree is drawn, as the
// library's parameter trees ask their link.
class CGalleryTreeLink : public CTestLink
{
public:
    // Must be set before the tree is drawn, since both callbacks dereference it to read the node's
    // value.
    CAppCtrlTree* m_pTree = nullptr;
    CString OnUserGetNodeName(HTREEITEM hItem) override
    {
        static const char* const names[] = {"Channel 0", "EtherNet/IP", "Drive A", "Valve island"};
        // The node's value modulo 4 picks its name, so values 0 to 3 of the gallery tree map one
        // to one.
        return names[m_pTree->GetValue(hItem) % 4];
    }
    // The icon index is the same value modulo 4, so node i shows the image added i-th, the one
    // built from id 500 + i.
    UINT OnUserGetNodeIcon(HTREEITEM hItem) override { return m_pTree->GetValue(hItem) % 4; }
};

QString OutputFolder()
{
    QString dir = QString::fromUtf8(TARVIC_BINARY_DIR) + QStringLiteral("/gallery");
    // mkpath creates the folder and any missing parents, so the saves below it do not fail on a
    // fresh build tree.
    QDir().mkpath(dir);
    return dir;
}

TEST_F(ControlsDialogTest, GalleryOfTheLibraryControls)
{
    m_dlg.SetWindowText("Library controls gallery");
    CAppCtrlList& list = *new CAppCtrlList; // owned by the link's view
    m_link.AdoptCtrl(&m_dlg, &list);
    ASSERT_TRUE(list.SubclassDlgItem(100, &m_dlg));
    list.SetLink(&m_link);
    list.AddColumn("Parameter");
    list.AddColumn("Value");
    list.SetModeCheck();
    // The rows are added from m_onActive, which OnActive on the next line triggers. The last
    // argument of AddItem alternates between 0 and 1 with the row's parity.
    m_link.m_onActive = [&] {
        const char* rows[][2] = {{"IP address", "192.168.1.10"}, {"Subnet mask", "255.255.255.0"},
                                 {"Gateway", "192.168.1.1"}, {"Host name", "module-1"}};
        for (int i = 0; i < 4; ++i) {
            list.AddItem(static_cast<DWORD>(i), rows[i][0], i % 2);
            list.SetText(rows[i][1], i, 1);
        }
    };
    m_link.OnActive();
    // Styling comes after the rows exist. Row 1, cell (2, 1) and column 1 get flag bits and
    // colours, and row 1 is later selected so its styled text is checked under selection.
    list.SetRowStyle(1, 0x01 | 0x10);
    list.SetRowTxtColor(1, RGB(0, 90, 160));
    list.SetItemStyle(2, 1, 0x02 | 0x20);
    list.SetItemBgColor(2, 1, RGB(255, 240, 190));
    list.SetColStyle(1, 0x10);
    list.SetColTxtColor(1, RGB(120, 0, 0));

    // The tree's icons come as the library keeps them: records of image
    // resources, turned into the window system's image list.
    CGalleryIcons icons;
    // The icon provider is swapped in only while the icons load. SetUiResources returns the
    // previous provider, which is put back once the image list is built.
    IUiResources* pOldResources = SetUiResources(&icons);
    CAppImageList iconRecords;
    ASSERT_TRUE(iconRecords.Create(16, 16, 4, 1));
    for (UINT nID = 500; nID <= 503; ++nID) {
        HAPPICON hIcon = CAppImageList::LoadIconResource(nID);
        iconRecords.Add(hIcon);
        // Each icon handle is released once it has been added to the records.
        CAppImageList::DestroyIcon(hIcon);
    }
    CImageList treeImages;
    ASSERT_TRUE(AppBuildImageList(iconRecords, treeImages));
    SetUiResources(pOldResources);
    CAppCtrlTree tree(1, TVI_LAST);
    CGalleryTreeLink treeLink;
    treeLink.m_pTree = &tree;
    ASSERT_TRUE(tree.SubclassDlgItem(107, &m_dlg));
    tree.SetLink(&treeLink);
    tree.SetImageList(&treeImages);
    // Four nodes with values 0 to 3: ROOT, NET under it, and DEV1 and DEV2 under NET. hNodes keeps
    // them in value order for the icon check.
    HTREEITEM hRoot = tree.AddItem(0, "ROOT", TVI_ROOT, "", 0);
    HTREEITEM hNet = tree.AddItem(1, "NET", hRoot, "", 0);
    HTREEITEM hNodes[] = {hRoot, hNet, tree.AddItem(2, "DEV1", hNet, "", 0), tree.AddItem(3, "DEV2", hNet, "", 0)};
    // The icon check below needs every node's line on screen, so the root is expanded before the
    // grab.
    tree.ExpandNode(hRoot, TRUE);

    CAppCtrlSlider slider(0, 100, 0);
    ASSERT_TRUE(slider.SubclassDlgItem(108, &m_dlg));
    slider.SetValue(70);

    CAppCtrlStatic label;
    ASSERT_TRUE(label.SubclassDlgItem(109, &m_dlg));
    label.SetTextColor(RGB(0, 0, 140));

    CAppMaskAddrCtl address;
    ASSERT_TRUE(address.SubclassDlgItem(102, &m_dlg));
    CByteArray bytes;
    for (BYTE b : {192, 168, 1, 10})
        bytes.Add(b);
    address.SetData(bytes);

    CAppCtrlEditNumeric numeric;
    ASSERT_TRUE(numeric.SubclassDlgItem(101, &m_dlg));
    numeric.SetValideBase(CAppTools::EN_BASE_DEC | CAppTools::EN_BASE_HEX);
    CAppVariant value;
    // The value is stored as a LONG, then converted to an unsigned 16-bit variant, which it fits
    // since it is below 65536. It is then shown in hexadecimal, one of the two allowed bases.
    value = static_cast<LONG>(44818);
    value.ChangeTypeThrow(VT_UI2);
    numeric.SetValue(value);
    numeric.SetBase(CAppTools::EN_BASE_HEX);

    CAppCtrlEditString edit;
    ASSERT_TRUE(edit.SubclassDlgItem(104, &m_dlg));
    edit.SetValue("Scanner");

    CAppCtrlCombo combo;
    ASSERT_TRUE(combo.SubclassDlgItem(103, &m_dlg));
    combo.AddItem(0, "Static");
    combo.AddItem(1, "DHCP");
    combo.SetCurrentItem(1);

    CAppCtrlCheck check;
    ASSERT_TRUE(check.SubclassDlgItem(106, &m_dlg));
    check.SetValue(1);

    CAppCtrlButton flat;
    ASSERT_TRUE(flat.SubclassDlgItem(105, &m_dlg));
    flat.SetFlat(TRUE);
    CAppCtrlButton raised;
    ASSERT_TRUE(raised.SubclassDlgItem(110, &m_dlg));
    CAppCtrlStatic disabled;
    ASSERT_TRUE(disabled.SubclassDlgItem(111, &m_dlg));

    // The styled row selected, as a user sees it: its text stays readable.
    list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.SetFocus();
    // The short wait lets the event loop apply selection and focus before the dialog is grabbed.
    QTest::qWait(50);

    QImage image = m_dlg.m_hWnd->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(OutputFolder() + QStringLiteral("/vantor-controls.png")));

    // Cell rectangles are in list coordinates, so they are shifted by the list's offset in the
    // dialog to address the grabbed image.
    const QPoint listAt = list.m_hWnd->mapTo(m_dlg.m_hWnd, QPoint(0, 0));
    for (int nRow : {0, 1, 2}) {
        for (int nCol : {0, 1}) {
            CRect r;
            ASSERT_TRUE(list.GetSubItemRect(nRow, nCol, LVIR_LABEL, r));
            // Shrunk by one pixel on each side so a cell border or grid line is not taken for
            // text.
            const QRect cell = QRect(r.left, r.top, r.Width(), r.Height()).translated(listAt).adjusted(1, 1, -1, -1);
            const double ratio = TextContrast(image, cell);
            // 4.5 is the WCAG minimum for normal text. Row 1 is the selected row, so its cells
            // test the selection colours.
            EXPECT_GE(ratio, 4.5) << "row " << nRow << " column " << nCol
                                  << (nRow == 1 ? " (selected)" : "") << ": contrast " << ratio;
        }
    }

    // Each node shows its own icon on its line.
    const QPoint treeAt = tree.m_hWnd->mapTo(m_dlg.m_hWnd, QPoint(0, 0));
    for (int i = 0; i < 4; ++i) {
        CRect r;
        ASSERT_TRUE(tree.GetItemRect(hNodes[i], &r, FALSE));
        const QColor want = CGalleryIcons::Colour(500 + static_cast<UINT>(i));
        // Samples the single pixel row through the middle of each node's line, across the full
        // width of the tree.
        const int y = (r.top + r.bottom) / 2 + treeAt.y();
        int nIconPixels = 0;
        for (int x = treeAt.x(); x < treeAt.x() + tree.m_hWnd->width(); ++x) {
            const QColor seen = image.pixelColor(x, y);
            // A pixel counts as the icon's colour when its summed RGB difference from the wanted
            // colour is at most 12. At least 8 such pixels must appear on the line.
            nIconPixels += std::abs(seen.red() - want.red()) + std::abs(seen.green() - want.green()) +
                               std::abs(seen.blue() - want.blue()) <=
                           12;
        }
        EXPECT_GE(nIconPixels, 8) << "node " << i << " lacks its icon " << want.name().toStdString();
    }

    // The list's options menu names its keys as a person reads them.
    CMenu* pOptions = list.GetOptionsMenu();
    ASSERT_NE(pOptions, nullptr);
    CString strEntry;
    // Entries are read by position, 0 then 1. The text after the tab names the shortcut key.
    pOptions->GetMenuString(0, strEntry, MF_BYPOSITION);
    EXPECT_EQ(std::string(strEntry.GetString()), "&Properties\tSpace");
    pOptions->GetMenuString(1, strEntry, MF_BYPOSITION);
    EXPECT_EQ(std::string(strEntry.GetString()), "&Edit\tF2");
    // The built menu is sized with adjustSize so the grab has a size, and the test deletes it
    // after its picture is saved.
    QMenu* pMenu = pOptions->BuildQMenu(nullptr);
    pMenu->adjustSize();
    EXPECT_TRUE(pMenu->grab().toImage().save(OutputFolder() + QStringLiteral("/vantor-list-menu.png")));
    delete pMenu;

    CAppDlgProgress progress;
    // The progress box is started, then given a status and position 3 in the range 0 to 8 before
    // it is grabbed.
    progress.Run("Reading the network");
    progress.SetStatus("Device 3 of 8");
    progress.SetRange(0, 8);
    progress.SetPos(3);
    QImage progressImage = progress.m_hWnd->grab().toImage();
    EXPECT_TRUE(progressImage.save(OutputFolder() + QStringLiteral("/vantor-progress.png")));
}

} // namespace
