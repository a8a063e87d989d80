/*
 * Keeps one process-wide current cursor as a QCursor pointer and mirrors it onto Qt's
 * override-cursor stack. At most one pushed entry is held at a time, tracked by g_bOverride. Every
 * call does nothing when the application has no QApplication.
 */
#include "platform/ui/Cursor.h"
#include "platform/ui/UiResources.h"

#include "WndHook.h"

#include <QApplication>
#include <QCursor>
#include <QPixmap>
#include <QWidget>

#include <algorithm>

namespace {
HCURSOR g_hCurrent = nullptr;
bool g_bOverride = false;

bool HasGui()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}
} // namespace

HCURSOR LoadUiCursor(UINT nID)
{
    IUiResources* pResources = GetUiResources();
    if (pResources == nullptr || !HasGui())
        return nullptr;
    const QImage image = pResources->LoadImage(nID);
    if (image.isNull())
        return nullptr;
    // The hotspot comes from the image's HotSpotX and HotSpotY text keys, clamped into the image.
    // A missing key reads as 0, which puts the hotspot at the top-left corner.
    const int nHotX = std::clamp(image.text(QStringLiteral("HotSpotX")).toInt(), 0, image.width() - 1);
    const int nHotY = std::clamp(image.text(QStringLiteral("HotSpotY")).toInt(), 0, image.height() - 1);
    return new QCursor(QPixmap::fromImage(image), nHotX, nHotY);
}

HCURSOR SetCursor(HCURSOR hCursor)
{
    HCURSOR hPrevious = g_hCurrent;
    if (!HasGui())
        return hPrevious;
    if (hCursor != nullptr) {
        // Changing the existing override instead of pushing a new one keeps exactly one entry on
        // Qt's stack. That lets the single restoreOverrideCursor below undo it.
        if (g_bOverride)
            QGuiApplication::changeOverrideCursor(*hCursor);
        else
            QGuiApplication::setOverrideCursor(*hCursor);
        g_bOverride = true;
    } else if (g_bOverride) {
        QGuiApplication::restoreOverrideCursor();
        g_bOverride = false;
    }
    g_hCurrent = hCursor;
    return hPrevious;
}

HCURSOR GetCursor()
{
    return g_hCurrent;
}

BOOL DestroyCursor(HCURSOR hCursor)
{
    if (hCursor != nullptr && hCursor == g_hCurrent)
        SetCursor(nullptr);
    // The caller owns the cursor. If it is the current one, it is taken off the screen before it
    // is deleted.
    delete hCursor;
    return TRUE;
}

HWND WindowFromPoint(POINT point)
{
    if (!HasGui())
        return nullptr;
    return LayerWidgetOf(QApplication::widgetAt(QPoint(point.x, point.y)));
}
