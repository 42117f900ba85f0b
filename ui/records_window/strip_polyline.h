#pragma once
#include <QPointF>

class QPainter;

// Draws the polyline as QPainter::drawPolyline does, pixel for pixel, but in
// upright strips of the device a few tens of pixels wide, each with only the
// points that reach it. The raster engine fills a wide antialiased stroke in
// bands of rows, each band going over every edge of the whole outline, and
// narrows the bands where the rows are busy: a long line of many points costs
// rows x points. A strip's outline is short, so the whole costs about a
// quarter. Only where the pixels are known to stay the same: the raster
// engine, antialiased, a solid non-cosmetic pen wider than a pixel with bevel
// joins, drawn over, no transformation but a shift, points in rising x;
// anything else is drawn as one polyline.
void drawPolylineInStrips(QPainter &painter, const QPointF *points, int count);

// True when drawPolylineInStrips would cut a polyline with these points
// into strips on this painter.
bool stripsApply(const QPainter &painter, const QPointF *points, int count);
