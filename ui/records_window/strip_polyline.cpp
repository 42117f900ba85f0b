#include "strip_polyline.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Pixels a strip spans, and the fewest points worth cutting.
constexpr int kStripWidth = 32;
constexpr int kFewestPoints = 64;

} // namespace

bool stripsApply(const QPainter &painter, const QPointF *points, int count)
{
    if (count < kFewestPoints || !painter.paintEngine() || painter.paintEngine()->type() != QPaintEngine::Raster)
        return false;
    const QPen pen = painter.pen();
    if (!painter.testRenderHint(QPainter::Antialiasing) || pen.style() != Qt::SolidLine || pen.isCosmetic() ||
        !(pen.widthF() > 1) || pen.joinStyle() != Qt::BevelJoin || pen.brush().style() != Qt::SolidPattern ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    // A shift moves every strip's clip by the same whole pixels (the chart
    // library shifts by half a pixel to antialias): they still tile the device.
    if (painter.deviceTransform().type() > QTransform::TxTranslate)
        return false;
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(points[i].x()) || !std::isfinite(points[i].y()) || (i > 0 && points[i].x() < points[i - 1].x()))
            return false;
    return true;
}

void drawPolylineInStrips(QPainter &painter, const QPointF *points, int count)
{
    if (!stripsApply(painter, points, count)) {
        painter.drawPolyline(points, count);
        return;
    }
    // How far a point's join, or a cut end's cap, reaches, with the
    // antialiased pixel beyond it: a strip takes the points up to the first
    // one this far outside it on each side, so what it leaves out or adds
    // (the caps at its cut ends) lies outside the strip.
    const double reach = 2 * painter.pen().widthF() + 3;
    double top = points[0].y(), bottom = top;
    for (int i = 1; i < count; ++i) {
        top = std::min(top, points[i].y());
        bottom = std::max(bottom, points[i].y());
    }
    // Only where the polyline can touch and the painter may draw.
    QRectF area(QPointF(points[0].x() - reach, top - reach), QPointF(points[count - 1].x() + reach, bottom + reach));
    const QPaintDevice *device = painter.device();
    area &= painter.hasClipping() ? painter.clipBoundingRect() : QRectF(0, 0, device->width(), device->height());
    if (area.isEmpty())
        return;
    const int left = int(std::floor(area.left())), right = int(std::ceil(area.right()));
    const int y0 = int(std::floor(area.top())), y1 = int(std::ceil(area.bottom()));
    int first = 0;
    for (int x = left; x < right; x += kStripWidth) {
        // The last point far enough left of the strip, and the first far
        // enough right of it (or the ends).
        while (first + 1 < count && points[first + 1].x() < x - reach)
            ++first;
        int last = first;
        while (last + 1 < count && points[last].x() <= x + kStripWidth + reach)
            ++last;
        painter.save();
        painter.setClipRect(QRect(x, y0, kStripWidth, y1 - y0), Qt::IntersectClip);
        painter.drawPolyline(points + first, last - first + 1);
        painter.restore();
    }
}
