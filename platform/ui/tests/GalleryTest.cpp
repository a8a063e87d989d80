// Builds every common control of the layer in one dialog made from a
// template and saves a picture of it in the build folder for reviewers.
#include "UiTestSupport.h"

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/Menu.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/UiResources.h"

#include <QDir>
#include <QMenu>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A JSON dialog template with id 9901. Each control names its window class, styles and rectangle.
// Ids 700 to 714 are looked up below through SubclassDlgItem, ids 1 and 2 are the OK and Cancel
// buttons, and the -1 label is never addressed.
const char* kGallery = R"({
  "format": "tarvic-dialogs", "version": 1,
  "dialogs": [{
    "id": 9901, "title": "Window layer gallery", "size": [330, 220],
    "font": {"face": "MS Sans Serif", "size": 8},
    "style": ["WS_POPUP", "WS_CAPTION", "WS_SYSMENU", "DS_MODALFRAME", "DS_SETFONT"],
    "controls": [
      {"id": 700, "class": "SysListView32", "style": ["LVS_REPORT", "LVS_SINGLESEL", "LVS_SHOWSELALWAYS", "WS_BORDER", "WS_TABSTOP"], "rect": [7, 7, 180, 80]},
      {"id": 701, "class": "SysTreeView32", "style": ["TVS_HASBUTTONS", "TVS_HASLINES", "TVS_LINESATROOT", "TVS_SHOWSELALWAYS", "WS_BORDER", "WS_TABSTOP"], "rect": [193, 7, 95, 80]},
      {"id": 702, "class": "msctls_trackbar32", "style": ["TBS_VERT", "TBS_AUTOTICKS", "WS_TABSTOP"], "rect": [295, 7, 25, 80]},
      {"id": -1, "class": "STATIC", "text": "&Name:", "style": ["SS_LEFT"], "rect": [7, 95, 40, 8]},
      {"id": 703, "class": "EDIT", "text": "", "style": ["WS_BORDER", "WS_TABSTOP", "ES_AUTOHSCROLL"], "rect": [50, 93, 80, 12]},
      {"id": 704, "class": "COMBOBOX", "style": ["CBS_DROPDOWNLIST", "WS_TABSTOP"], "rect": [140, 93, 80, 60]},
      {"id": 705, "class": "BUTTON", "text": "Options", "style": ["BS_GROUPBOX"], "rect": [228, 90, 92, 50]},
      {"id": 706, "class": "BUTTON", "text": "&Enabled", "style": ["BS_AUTOCHECKBOX", "WS_TABSTOP"], "rect": [235, 102, 70, 10]},
      {"id": 707, "class": "BUTTON", "text": "Decimal", "style": ["BS_AUTORADIOBUTTON", "WS_GROUP", "WS_TABSTOP"], "rect": [235, 114, 70, 10]},
      {"id": 708, "class": "BUTTON", "text": "Hexadecimal", "style": ["BS_AUTORADIOBUTTON"], "rect": [235, 126, 70, 10]},
      {"id": 709, "class": "STATIC", "text": "Reading the device identity...", "style": ["SS_CENTER"], "rect": [7, 115, 213, 8]},
      {"id": 710, "class": "msctls_progress32", "style": ["PBS_SMOOTH"], "rect": [7, 128, 190, 8]},
      {"id": 711, "class": "STATIC", "text": " 0 %", "style": ["SS_LEFT"], "rect": [202, 128, 20, 8]},
      {"id": 712, "class": "SysAnimate32", "style": ["ACS_CENTER", "ACS_TRANSPARENT", "ACS_AUTOPLAY"], "rect": [7, 145, 30, 30]},
      {"id": 713, "class": "EDIT", "text": "read only", "style": ["WS_BORDER", "ES_READONLY"], "rect": [45, 150, 80, 12]},
      {"id": 714, "class": "BUTTON", "text": "Disabled", "style": ["WS_DISABLED"], "rect": [135, 150, 60, 14]},
      {"id": 1, "class": "BUTTON", "text": "OK", "style": ["BS_DEFPUSHBUTTON", "WS_TABSTOP"], "rect": [214, 198, 50, 14]},
      {"id": 2, "class": "BUTTON", "text": "&Cancel", "style": ["WS_TABSTOP"], "rect": [270, 198, 50, 14]}
    ]}]
})";

// The icons of a strip, as a deliverable's bitmap resource would hold them.
class CGalleryResources : public IUiResources
{
public:
    // String id 1 reads "Gallery"; every other id gives an empty string.
    CString LoadString(UINT nID) override { return nID == 1 ? CString("Gallery") : CString(); }
    // Only image id 103 exists. It is a 64x16 strip of four 16-pixel cells on white: even cells
    // hold a square and odd cells a circle, each inset 2 pixels from the cell's left edge at
    // i*16+2.
    QImage LoadImage(UINT nID) override
    {
        if (nID != 103)
            return QImage();
        QImage strip(16 * 4, 16, QImage::Format_RGB32);
        strip.fill(Qt::white);
        QPainter p(&strip);
        const QColor colours[] = {QColor(40, 110, 200), QColor(60, 160, 60), QColor(220, 140, 30), QColor(180, 40, 40)};
        for (int i = 0; i < 4; ++i) {
            p.setBrush(colours[i]);
            p.setPen(Qt::black);
            if (i % 2)
                p.drawEllipse(i * 16 + 2, 2, 11, 11);
            else
                p.drawRect(i * 16 + 2, 3, 11, 10);
        }
        return strip;
    }
};

QString OutputFolder()
{
    // When TARVIC_BINARY_DIR is null, the current folder is used. mkpath creates the gallery
    // folder and any missing parents.
    const char* pszBin = TARVIC_BINARY_DIR;
    QString dir = QString::fromUtf8(pszBin ? pszBin : ".") + QStringLiteral("/gallery");
    QDir().mkpath(dir);
    return dir;
}

TEST(Gallery, EveryCommonControlInADialogFromATemplate)
{
    EnsureApp();
    CGalleryResources resources;
    IUiResources* pOld = SetUiResources(&resources);
    CString strError;
    // The template is loaded under this instance before Create(9901) looks it up. On failure,
    // strError explains why.
    ASSERT_TRUE(CDialogTemplates::LoadJson(AfxGetThisInstance(), kGallery, &strError)) << strError.GetString();

    CDialog dlg;
    ASSERT_TRUE(dlg.Create(9901));
    CImageList images;
    // Image 103 is cut into 16-pixel images, giving 64 / 16 = 4. White, the strip's fill colour,
    // is the mask colour.
    ASSERT_TRUE(images.Create(103, 16, 10, RGB(255, 255, 255)));
    ASSERT_EQ(4, images.GetImageCount());

    CListCtrl list;
    ASSERT_TRUE(list.SubclassDlgItem(700, &dlg));
    list.SetImageList(&images, LVSIL_SMALL);
    list.InsertColumn(0, "Device");
    list.InsertColumn(1, "Address");
    list.InsertColumn(2, "State");
    const char* rows[][3] = {{"Module", "192.168.1.10", "Online"},
                             {"Drive A", "192.168.1.21", "Configured"},
                             {"Valve island", "192.168.1.40", "Missing"}};
    for (int i = 0; i < 3; ++i) {
        // The arguments are mask, index i, text, state 0, state mask 0, image i and data i, so
        // each row shows the icon with its own index.
        list.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, i, rows[i][0], 0, 0, i, i);
        list.SetItemText(i, 1, rows[i][1]);
        list.SetItemText(i, 2, rows[i][2]);
    }
    for (int c = 0; c < 3; ++c)
        list.SetColumnWidth(c, LVSCW_AUTOSIZE_USEHEADER);
    list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);

    CTreeCtrl tree;
    ASSERT_TRUE(tree.SubclassDlgItem(701, &dlg));
    tree.SetImageList(&images, TVSIL_NORMAL);
    // Each tree item uses the same icon index for its normal and selected image. Both parents are
    // expanded so all four items appear in the picture.
    HTREEITEM hRoot = tree.InsertItem("Channel 0", 0, 0);
    HTREEITEM hNet = tree.InsertItem("EtherNet/IP", 1, 1, hRoot);
    tree.InsertItem("Drive A", 2, 2, hNet);
    tree.InsertItem("Valve island", 3, 3, hNet);
    tree.Expand(hRoot, TVE_EXPAND);
    tree.Expand(hNet, TVE_EXPAND);
    tree.SelectItem(hNet);

    CSliderCtrl slider;
    ASSERT_TRUE(slider.SubclassDlgItem(702, &dlg));
    slider.SetRange(0, 10);
    slider.SetTicFreq(1);
    slider.SetPos(3);

    CEdit edit;
    ASSERT_TRUE(edit.SubclassDlgItem(703, &dlg));
    edit.SetWindowText("Line 1");
    CComboBox combo;
    ASSERT_TRUE(combo.SubclassDlgItem(704, &dlg));
    combo.AddString("Exclusive owner");
    combo.AddString("Input only");
    combo.AddString("Listen only");
    combo.SetCurSel(0);
    dlg.CheckDlgButton(706, BST_CHECKED);
    // Checking 707 selects the first radio button of the group that starts with WS_GROUP.
    dlg.CheckDlgButton(707, BST_CHECKED);

    CProgressCtrl progress;
    ASSERT_TRUE(progress.SubclassDlgItem(710, &dlg));
    progress.SetRange32(0, 100);
    progress.SetPos(45);
    // The percentage label is set by hand to match the bar's position of 45.
    dlg.SetDlgItemText(711, "45%");
    CAnimateCtrl anim;
    ASSERT_TRUE(anim.SubclassDlgItem(712, &dlg));
    anim.Open(13567);
    // The template gives the control ACS_AUTOPLAY, and the test expects playback to be running
    // right after Open.
    EXPECT_TRUE(anim.IsPlaying());

    dlg.ShowWindow(SW_SHOW);
    dlg.m_hWnd->activateWindow();
    // The test waits until the dialog is really active, then 100 ms more, so it is painted before
    // being grabbed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.m_hWnd));
    QTest::qWait(100);
    QImage shot = dlg.m_hWnd->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    QString path = OutputFolder() + QStringLiteral("/controls.png");
    EXPECT_TRUE(shot.save(path)) << path.toStdString();

    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 32773, "&Properties\tSpace");
    menu.AppendMenu(MF_STRING | MF_CHECKED, 32774, "&Edit\tF2");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING | MF_GRAYED, 32775, "Delete");
    QMenu* pMenu = menu.BuildQMenu(nullptr);
    pMenu->adjustSize();
    EXPECT_TRUE(pMenu->grab().toImage().save(OutputFolder() + QStringLiteral("/menu.png")));
    delete pMenu;

    dlg.DestroyWindow();
    SetUiResources(pOld);
}

} // namespace
