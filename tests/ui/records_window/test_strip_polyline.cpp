// A polyline drawn in strips must leave the very pixels one drawPolyline
// leaves, wherever the strips are used; elsewhere it is drawn as one.
#include "strip_polyline.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cmath>
#include <vector>

namespace {

using Line = std::vector<QPointF>;

// What the chart draws for a long span: each pixel column's lowest and
// highest reading, in time order, of a slow drift with a fast ripple.
Line minMaxColumns(int columns, double scale, double x0 = 20)
{
    Line line;
    for (int c = 0; c < columns; ++c) {
        // Readings stay within 1.75 of zero, so the first sample replaces both starting values.
        // The strict comparisons below then keep the earliest x when a rounded value repeats.
        double lo = 1e9, hi = -1e9, xLo = 0, xHi = 0;
        for (int k = 0; k < 40; ++k) {
            // Each sample advances s by 0.05, so column 1 starts at s = 2.0 and the curve runs on
            // unbroken from one column to the next.
            const double s = (c * 40 + k) * 0.05;
            const double v = std::round((1.5 * std::sin(s / 38.2) + 0.2 * std::sin(s / 5.9) + 0.05 * std::sin(s * 7.3))
                                        * 100) / 100;
            const double x = x0 + c + k / 40.0;
            if (v < lo) {
                lo = v;
                xLo = x;
            }
            if (v > hi) {
                hi = v;
                xHi = x;
            }
        }
        const QPointF a(xLo, 150 - lo * scale), b(xHi, 150 - hi * scale);
        // The earlier point goes in first so that x never falls along the line; stripsApply
        // refuses one where it does. A column whose readings are all equal gives the same point
        // twice.
        line.push_back(xLo < xHi ? a : b);
        line.push_back(xLo < xHi ? b : a);
    }
    return line;
}

// A few readings far apart: long segments crossing many strips.
Line sparse(int n, double step, double x0)
{
    // y stays between 30 and 270.5, inside the image's height. With 70 points, step 8.3 and x0
    // 12.5 the last x is 585.2, just inside its width.
    Line line;
    for (int i = 0; i < n; ++i)
        line.emplace_back(x0 + i * step, 150 + 120 * std::sin(i * 1.7) + 0.25 * (i % 3));
    return line;
}

// Both ways of drawing share everything but the final call, so two results can be compared
// directly. setUp runs after the hint and the pen are set and can therefore override them.
QImage drawn(const Line &line, const QPen &pen, bool strips, const std::function<void(QPainter &)> &setUp = {},
             qreal ratio = 1)
{
    // The size is in real pixels: a ratio of 2 gives 1200 by 600, while the painter's coordinates
    // still span 600 by 300.
    QImage image(QSize(600, 300) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(pen);
    if (setUp)
        setUp(p);
    if (strips)
        drawPolylineInStrips(p, line.data(), int(line.size()));
    else
        p.drawPolyline(line.data(), int(line.size()));
    return image;
}

int inkedPixels(const QImage &image)
{
    // Relies on the transparent fill in drawn: a pixel counts once the pen has left any alpha
    // there, however faint.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) != 0;
    return n;
}

} // namespace

class StripPolylineTest : public QObject {
    Q_OBJECT
private slots:
    void samePixels_data()
    {
        // Picks the line in the switch of samePixels; 4 falls to its default branch.
        QTest::addColumn<int>("shape");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("cap");
        QTest::addColumn<QRect>("clip"); // none when empty
        QTest::addColumn<QPointF>("shift");
        QTest::newRow("columns, gentle") << 0 << 1.5 << int(Qt::SquareCap) << QRect() << QPointF();
        QTest::newRow("columns, steep") << 1 << 1.5 << int(Qt::SquareCap) << QRect() << QPointF();
        QTest::newRow("columns, wide pen, round caps") << 1 << 3.0 << int(Qt::RoundCap) << QRect() << QPointF();
        QTest::newRow("columns, clipped off strip edges") << 1 << 1.5 << int(Qt::FlatCap) << QRect(37, 21, 411, 203) << QPointF();
        QTest::newRow("sparse long segments") << 2 << 1.5 << int(Qt::SquareCap) << QRect() << QPointF();
        // Shape 3 runs from x = -900 to 1090, so most of its points lie outside both the clip and
        // the image.
        QTest::newRow("from far outside, clipped") << 3 << 2.0 << int(Qt::SquareCap) << QRect(50, 0, 500, 300) << QPointF();
        QTest::newRow("shifted half a pixel, as the chart library does")
            << 1 << 1.5 << int(Qt::SquareCap) << QRect(37, 21, 411, 203) << QPointF(0.5, 0.5);
        QTest::newRow("shifted by whole and odd amounts") << 2 << 1.5 << int(Qt::SquareCap) << QRect() << QPointF(-7, 3.3);
        QTest::newRow("flat runs on pixel rows") << 4 << 1.5 << int(Qt::SquareCap) << QRect() << QPointF();
    }
    void samePixels()
    {
        QFETCH(int, shape);
        QFETCH(double, width);
        QFETCH(int, cap);
        QFETCH(QRect, clip);
        QFETCH(QPointF, shift);
        Line line;
        switch (shape) {
        case 0: line = minMaxColumns(540, 40); break;
        case 1: line = minMaxColumns(540, 600); break;
        case 2: line = sparse(70, 8.3, 12.5); break;
        case 3: line = sparse(200, 10, -900); break;
        default:
            // Ten points in turn at y = 100, 120 and 140, with every seventh half a pixel lower on
            // the image: i = 14 gives 120.5, i = 15 gives 120.
            for (int i = 0; i < 300; ++i)
                line.emplace_back(10 + i * 1.9, 100 + (i / 10 % 3) * 20 + (i % 7 == 0 ? 0.5 : 0));
        }
        QPen pen(QColor(0xD6, 0x27, 0x28), width);
        pen.setCapStyle(Qt::PenCapStyle(cap));
        const auto setUp = [&](QPainter &p) {
            // An empty rectangle has to be skipped, since setting it would clip everything away.
            // The clip is set before the translation, so it stays on whole pixels while the line
            // alone is shifted.
            if (!clip.isEmpty())
                p.setClipRect(clip);
            p.translate(shift);
        };
        // Nothing is drawn on the probe; it only gives stripsApply a painter in the same state as
        // the one in drawn. Without this check a line that fell back to one polyline would match
        // trivially and prove nothing about strips.
        QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&probe);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(pen);
        setUp(p);
        QVERIFY(stripsApply(p, line.data(), int(line.size())));
        const QImage whole = drawn(line, pen, false, setUp), strips = drawn(line, pen, true, setUp);
        // Two blank images would also compare equal.
        QVERIFY(inkedPixels(whole) > 500);
        QCOMPARE(strips, whole);
    }

    // Where the pixels could differ the line is drawn as one polyline.
    void elsewhereDrawnWhole_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("not antialiased") << 0;
        QTest::newRow("a pixel-wide pen") << 1;
        QTest::newRow("cosmetic pen") << 2;
        QTest::newRow("dashed") << 3;
        QTest::newRow("miter joins") << 4;
        QTest::newRow("scaled") << 5;
        QTest::newRow("x going back") << 6;
        QTest::newRow("a point not a number") << 7;
        QTest::newRow("twice the pixels") << 8;
        QTest::newRow("few points") << 9;
        QTest::newRow("another composition") << 10;
    }
    void elsewhereDrawnWhole()
    {
        QFETCH(int, change);
        Line line = change == 9 ? sparse(40, 10, 20) : minMaxColumns(540, 300);
        // Column 50 put its two points at 100 and 101, so swapping them makes x step back once
        // within that column.
        if (change == 6)
            std::swap(line[100], line[101]);
        if (change == 7)
            line[200].setY(std::nan(""));
        QPen pen(QColor(0x1F, 0x77, 0xB4), change == 1 ? 1.0 : 1.5);
        pen.setCosmetic(change == 2);
        if (change == 3)
            pen.setStyle(Qt::DashLine);
        if (change == 4)
            pen.setJoinStyle(Qt::MiterJoin);
        // The hint is set here, after drawn and the probe have switched antialiasing on, so that
        // change 0 can switch it off again.
        const auto setUp = [&](QPainter &p) {
            p.setRenderHint(QPainter::Antialiasing, change != 0);
            if (change == 5)
                p.scale(1.25, 1.25);
            if (change == 10)
                p.setCompositionMode(QPainter::CompositionMode_Plus);
        };
        const qreal ratio = change == 8 ? 2 : 1;
        // The probe needs the same pixel ratio as the image drawn later, because the ratio is
        // itself what change 8 tests.
        QImage probe(QSize(10, 10) * ratio, QImage::Format_ARGB32_Premultiplied);
        probe.setDevicePixelRatio(ratio);
        QPainter p(&probe);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(pen);
        setUp(p);
        QVERIFY(!stripsApply(p, line.data(), int(line.size())));
        if (change == 7)
            return; // such a polyline takes the raster engine minutes; callers break lines there
        // The strip function is called here all the same: it has to notice by itself that strips
        // do not apply and fall back to one polyline.
        QCOMPARE(drawn(line, pen, true, setUp, ratio), drawn(line, pen, false, setUp, ratio));
    }
};

QTEST_MAIN(StripPolylineTest)
#include "test_strip_polyline.moc"
