/*
 * Renders the compiled-in SVG into a square image.
 */
#include "desktop/icon_image.h"

#include <QPainter>
#include <QSvgRenderer>

QImage iconImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so clear it first.
    image.fill(Qt::transparent);
    QSvgRenderer svg(QStringLiteral(":/zpv4120/zpv4120.svg"));
    QPainter p(&image);
    svg.render(&p);
    return image;
}
