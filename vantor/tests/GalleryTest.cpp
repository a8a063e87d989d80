// Builds each control of the library in one dialog and saves a picture of it
// in the build folder for reviewers.
#include "ControlsTestSupport.h"

#include "vantor/AppCtrlButton.h"
#include "vantor/AppCtrlEditNumeric.h"
#include "vantor/AppCtrlMaskEdit.h"
#include "vantor/AppCtrlTree.h"
#include "vantor/AppDialog.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

QString OutputFolder()
{
    QString dir = QString::fromUtf8(TARVIC_BINARY_DIR) + QStringLiteral("/gallery");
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
    m_link.m_onActive = [&] {
        const char* rows[][2] = {{"IP address", "192.168.1.10"}, {"Subnet mask", "255.255.255.0"},
                                 {"Gateway", "192.168.1.1"}, {"Host name", "module-1"}};
        for (int i = 0; i < 4; ++i) {
            list.AddItem(static_cast<DWORD>(i), rows[i][0], i % 2);
            list.SetText(rows[i][1], i, 1);
        }
    };
    m_link.OnActive();
    list.SetRowStyle(1, 0x01 | 0x10);
    list.SetRowTxtColor(1, RGB(0, 90, 160));
    list.SetItemStyle(2, 1, 0x02 | 0x20);
    list.SetItemBgColor(2, 1, RGB(255, 240, 190));
    list.SetColStyle(1, 0x10);
    list.SetColTxtColor(1, RGB(120, 0, 0));

    CAppCtrlTree tree;
    ASSERT_TRUE(tree.SubclassDlgItem(107, &m_dlg));
    HTREEITEM hRoot = tree.AddItem(0, "ROOT", TVI_ROOT, "Channel 0", 0);
    HTREEITEM hNet = tree.AddItem(1, "NET", hRoot, "EtherNet/IP", 0);
    tree.AddItem(2, "DEV1", hNet, "Drive A", 0);
    tree.AddItem(3, "DEV2", hNet, "Valve island", 0);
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

    QImage image = m_dlg.m_hWnd->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(OutputFolder() + QStringLiteral("/vantor-controls.png")));

    CAppDlgProgress progress;
    progress.Run("Reading the network");
    progress.SetStatus("Device 3 of 8");
    progress.SetRange(0, 8);
    progress.SetPos(3);
    QImage progressImage = progress.m_hWnd->grab().toImage();
    EXPECT_TRUE(progressImage.save(OutputFolder() + QStringLiteral("/vantor-progress.png")));
}

} // namespace
