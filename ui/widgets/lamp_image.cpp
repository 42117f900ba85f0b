#include "lamp_image.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

LampImage::LampImage(QWidget *parent) : QLabel(parent) {}

void LampImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Children are kept in stacking order, the lowest first.
    for (QObject *o : parentWidget()->children()) {
        if (o == this)
            break;
        auto *below = dynamic_cast<LampImage *>(o);
        if (below && below->isVisible() && below->geometry().intersects(geometry()))
            below->paintPicture(p, below->pos() - pos());
    }
    paintPicture(p, QPoint(0, 0));
}

void LampImage::paintPicture(QPainter &p, QPoint at)
{
    const QPixmap picture = pixmap();
    if (picture.isNull())
        return;
    const QRect area = contentsRect().translated(at);
    // Greyed when disabled, as QLabel draws it.
    const auto shown = [this](const QPixmap &pm) {
        if (isEnabled())
            return pm;
        QStyleOption opt;
        opt.initFrom(this);
        // The grey follows the window colour, which this lamp's own palette
        // holds as the backdrop picture: the colour a plain label would have.
        opt.palette = parentWidget()->palette();
        return style()->generatedIconPixmap(QIcon::Disabled, pm, &opt);
    };
    if (!hasScaledContents()) {
        style()->drawItemPixmap(&p, area, QStyle::visualAlignment(layoutDirection(), alignment()), shown(picture));
        return;
    }
    const qreal dpr = devicePixelRatioF();
    const QSize size = area.size() * dpr;
    if (m_scaled.size() != size || m_scaledFrom != picture.cacheKey()) {
        m_scaled = QPixmap::fromImage(picture.toImage().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_scaled.setDevicePixelRatio(dpr);
        m_scaledFrom = picture.cacheKey();
    }
    style()->drawItemPixmap(&p, area, Qt::AlignCenter, shown(m_scaled));
}
