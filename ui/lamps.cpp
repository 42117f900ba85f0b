/*
 * Paints the status lamps and the window icon in code, so no image files are needed. Both start
 * from a transparent pixmap, and both need the application object to exist, as QPixmap does.
 */
#include "ui/lamps.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

QPixmap lampPixmap(const QColor &colour, bool highlight)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Centred up and left of the disc's middle at (8, 8), so the light seems to fall from the top
    // left.
    QRadialGradient g(QPointF(6, 6), 9);
    g.setColorAt(0, colour.lighter(150));
    g.setColorAt(1, colour.darker(130));
    p.setBrush(g);
    p.setPen(QPen(colour.darker(170), 1));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    if (highlight) {
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(4.5, 4, 3.5, 3));
    }
    return pm;
}

QIcon windowIcon()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A thermometer beside a water drop: temperature and humidity.
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(6, 3, 7, 20), 3.5, 3.5);
    p.setBrush(QColor(220, 30, 30));
    p.drawEllipse(QRectF(3.5, 19, 12, 12));
    // Drawn without an outline, so the red column from 10 to 22 runs into the bulb, which starts
    // at 19, with no line between them.
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(8, 10, 3, 12));
    QPainterPath drop;
    drop.moveTo(24, 6);
    drop.cubicTo(30, 15, 31, 19, 31, 22);
    drop.cubicTo(31, 26, 28, 29, 24, 29);
    drop.cubicTo(20, 29, 17, 26, 17, 22);
    drop.cubicTo(17, 19, 18, 15, 24, 6);
    p.setBrush(QColor(30, 120, 220));
    p.drawPath(drop);
    return QIcon(pm);
}
