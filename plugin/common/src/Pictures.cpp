#include "common/Pictures.h"

#include <QPainter>
#include <QtGlobal>
#include <QString>

#include <algorithm>

QImage LoadPicture(const char* pszName, int nSize)
{
    // The built-in set is registered before its first use, even when that use comes while the static
    // objects of a module are still being made (the order in which they are made is not fixed).
    static const bool s_bRegistered = [] {
        Q_INIT_RESOURCE(tarvic_pictures);
        return true;
    }();
    (void)s_bRegistered;
    if (pszName == nullptr || *pszName == '\0')
        return QImage();
    const int nFolder = nSize > 16 ? 32 : 16;
    QImage image(QStringLiteral(":/tarvic/pictures/%1/%2.png").arg(nFolder).arg(QString::fromLatin1(pszName)));
    if (image.isNull())
        return image;
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (image.width() != nSize)
        image = image.scaled(nSize, nSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage PictureStrip(std::initializer_list<const char*> names, int cx, int cy)
{
    QImage strip(cx * static_cast<int>(names.size()), cy, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    int x = 0;
    for (const char* pszName : names) {
        const QImage picture = LoadPicture(pszName, std::min(cx, 32) > 16 ? 32 : 16);
        if (!picture.isNull())
            painter.drawImage(QPoint(x + (cx - picture.width()) / 2, 0), picture);
        x += cx;
    }
    return strip;
}
