#include "line_widget.h"

#include <QPainter>

#include <algorithm>

LineWidget::LineWidget(QPoint from, QPoint to, QWidget *parent) : QWidget(parent)
{
    const QPoint topLeft(std::min(from.x(), to.x()), std::min(from.y(), to.y()));
    setGeometry(topLeft.x(), topLeft.y(), std::abs(from.x() - to.x()) + 1, std::abs(from.y() - to.y()) + 1);
    m_from = from - topLeft;
    m_to = to - topLeft;
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LineWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(m_from, m_to);
}
