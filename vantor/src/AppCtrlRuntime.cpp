/*
 * Sets up the runtime class descriptors for the wrapped control types, and turns an application
 * icon list into a native image list. Each control descriptor names CWnd as its base, and CWnd
 * names CObject, so a type query can walk from any control class up to CObject. AppBuildImageList
 * reads each icon either from the UI resources by id or from a file. It adds one pixmap per source
 * entry in source order.
 */
#include "vantor/AppCtrlRuntime.h"

#include "platform/ui/Controls.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/UiResources.h"

#include <QPixmap>

// Each descriptor's last field points at its base descriptor. Every control below links to
// classCWnd, so these definitions form a two-level chain under CObject.
const CRuntimeClass CAppWndClasses::classCWnd = {"CWnd", static_cast<int>(sizeof(CWnd)), 0xFFFF, nullptr,
                                                  &CObject::classCObject};
const CRuntimeClass CAppWndClasses::classCButton = {"CButton", static_cast<int>(sizeof(CButton)), 0xFFFF, nullptr,
                                                     &CAppWndClasses::classCWnd};
const CRuntimeClass CAppWndClasses::classCEdit = {"CEdit", static_cast<int>(sizeof(CEdit)), 0xFFFF, nullptr,
                                                   &CAppWndClasses::classCWnd};
const CRuntimeClass CAppWndClasses::classCComboBox = {"CComboBox", static_cast<int>(sizeof(CComboBox)), 0xFFFF,
                                                       nullptr, &CAppWndClasses::classCWnd};
const CRuntimeClass CAppWndClasses::classCStatic = {"CStatic", static_cast<int>(sizeof(CStatic)), 0xFFFF, nullptr,
                                                     &CAppWndClasses::classCWnd};
const CRuntimeClass CAppWndClasses::classCListCtrl = {"CListCtrl", static_cast<int>(sizeof(CListCtrl)), 0xFFFF,
                                                       nullptr, &CAppWndClasses::classCWnd};
const CRuntimeClass CAppWndClasses::classCTreeCtrl = {"CTreeCtrl", static_cast<int>(sizeof(CTreeCtrl)), 0xFFFF,
                                                       nullptr, &CAppWndClasses::classCWnd};
const CRuntimeClass CAppWndClasses::classCSliderCtrl = {"CSliderCtrl", static_cast<int>(sizeof(CSliderCtrl)), 0xFFFF,
                                                         nullptr, &CAppWndClasses::classCWnd};

BOOL AppBuildImageList(const CAppImageList& source, CImageList& target)
{
    // 16 by 16 is used both when GetIconSize leaves the values unchanged and when it reports a
    // zero or negative size.
    int cx = 16, cy = 16;
    source.GetIconSize(cx, cy);
    if (cx <= 0 || cy <= 0)
        cx = cy = 16;
    // The initial capacity is the source's image count, and the list grows by 10 when more images
    // are added.
    if (!target.Create(cx, cy, ILC_COLOR32 | ILC_MASK, source.GetImageCount(), 10))
        return FALSE;
    for (int i = 0; i < source.GetImageCount(); ++i) {
        const ST_APP_ICON* pIcon = source.GetIcon(i);
        QImage image;
        // A nonzero resource id wins over a file name, but only when UI resources exist. Otherwise
        // the file path is tried. With neither, the image stays null.
        if (pIcon != nullptr && pIcon->nResourceId != 0 && GetUiResources() != nullptr)
            image = GetUiResources()->LoadImage(pIcon->nResourceId);
        else if (pIcon != nullptr && !pIcon->strFile.IsEmpty())
            image.load(QString::fromUtf8(pIcon->strFile.GetString()));
        // Every index gets a pixmap, transparent when loading failed, so image indices stay
        // aligned with the source's icon indices.
        QPixmap pixmap(cx, cy);
        pixmap.fill(Qt::transparent);
        // KeepAspectRatio can yield an image smaller than cx by cy in one dimension. The
        // assignment then replaces the transparent pixmap with that smaller one.
        if (!image.isNull())
            pixmap = QPixmap::fromImage(image.scaled(cx, cy, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        target.Add(pixmap);
    }
    return TRUE;
}
