#include "lamps.h"

#include "desktop/icon_image.h"

#include <QPainter>
#include <QRadialGradient>

QPixmap lampPixmap(const QColor &colour, bool highlight)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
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
    return QIcon(QPixmap::fromImage(iconImage(32)));
}
