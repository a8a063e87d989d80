#include "ChromeResources.h"

#include "WorkspaceResources.h"

#include <QPainter>
#include <QPolygon>

namespace {

// A strip of n images of size cx x cy on a background colour.
QImage Strip(int n, int cx, int cy, QColor background)
{
    QImage image(n * cx, cy, QImage::Format_RGB32);
    image.fill(background);
    return image;
}

QImage OutputTabs()
{
    // 0 the message view (a page of lines), 1 a search glyph, 2 a list.
    QImage image = Strip(3, 16, 16, QColor(255, 0, 255));
    QPainter p(&image);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(Qt::white);
    p.drawRect(2, 1, 11, 13);
    p.setPen(QColor(0, 0, 160));
    for (int y = 4; y <= 11; y += 3)
        p.drawLine(4, y, 11, y);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(QColor(200, 230, 255));
    p.drawEllipse(16 + 2, 2, 8, 8);
    p.drawLine(16 + 9, 9, 16 + 13, 13);
    for (int y = 3; y <= 12; y += 3) {
        p.fillRect(32 + 2, y, 2, 2, QColor(0, 0, 160));
        p.drawLine(32 + 6, y, 32 + 13, y);
    }
    return image;
}

QImage MenuChecks()
{
    // 19 x 19 images in the system's greys: 0 the check mark, 1 the radio bullet.
    QImage image = Strip(2, 19, 19, QColor(192, 192, 192));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QPolygon check({QPoint(5, 9), QPoint(8, 12), QPoint(14, 6), QPoint(14, 8), QPoint(8, 14), QPoint(5, 11)});
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    p.drawPolygon(check);
    p.setPen(QColor(128, 128, 128));
    p.drawLine(6, 12, 8, 14);
    p.setPen(Qt::black);
    p.drawEllipse(19 + 7, 7, 5, 5);
    return image;
}

} // namespace

QImage ChromeImage(UINT nId)
{
    switch (nId) {
    case IDB_OUTPUT_TABS:
        return OutputTabs();
    case IDB_MENU_CHECK:
        return MenuChecks();
    default:
        return WorkspaceImage(nId);
    }
}
