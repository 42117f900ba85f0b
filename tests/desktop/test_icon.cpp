// The window's icon and the desktop theme's icons are one picture: a
// thermometer with a red bulb beside a blue drop, at every size.
#include "lamps.h"

#include <QFile>
#include <QImage>
#include <QSvgRenderer>
#include <QTest>

namespace {

enum class Colour { Clear, Red, Blue, White };

// Points of the picture on its 32 x 32 grid, each well inside one shape.
struct Spot {
    double x, y;
    Colour colour;
};
const Spot kSpots[] = {
    {9.5, 25, Colour::Red},    // the bulb
    {9.5, 16, Colour::Red},    // the column
    {24, 22, Colour::Blue},    // the drop
    {9.5, 6, Colour::White},   // the empty tube
    {28, 3, Colour::Clear},    // above the drop
    {1, 1, Colour::Clear},     // a corner
};

bool looksLike(QRgb c, Colour want)
{
    const int r = qRed(c), g = qGreen(c), b = qBlue(c), a = qAlpha(c);
    switch (want) {
    case Colour::Clear:
        return a == 0;
    case Colour::Red:
        return a == 255 && r > 180 && g < 80 && b < 80;
    case Colour::Blue:
        return a == 255 && b > 180 && r < 80;
    case Colour::White:
        return a == 255 && r > 230 && g > 230 && b > 230;
    }
    return false;
}

QString describe(const QImage &image, const Spot &s, int size)
{
    const QRgb c = image.pixel(int(s.x * size / 32), int(s.y * size / 32));
    return QStringLiteral("at %1,%2 of %3: rgba %4 %5 %6 %7")
        .arg(s.x).arg(s.y).arg(size).arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)).arg(qAlpha(c));
}

void checkPicture(const QImage &image, int size, bool withTube)
{
    QCOMPARE(image.size(), QSize(size, size));
    for (const Spot &s : kSpots) {
        // Below 32 pixels the tube's inside is too thin to stay white.
        if (s.colour == Colour::White && !withTube)
            continue;
        const QRgb c = image.pixel(int(s.x * size / 32), int(s.y * size / 32));
        QVERIFY2(looksLike(c, s.colour), qPrintable(describe(image, s, size)));
    }
}

} // namespace

class TestIcon : public QObject {
    Q_OBJECT
private slots:
    void svgSourceIsValid()
    {
        QSvgRenderer svg(QStringLiteral(ZPV_ICON_SVG));
        QVERIFY(svg.isValid());
        QCOMPARE(svg.viewBox(), QRect(0, 0, 32, 32));
    }

    void windowIconIsThePicture()
    {
        const QIcon icon = windowIcon();
        QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(32, 32)});
        checkPicture(icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32), 32, true);
    }

    void themeIcons_data()
    {
        QTest::addColumn<int>("size");
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            QTest::newRow(qPrintable(QStringLiteral("%1x%1").arg(size))) << size;
    }
    void themeIcons()
    {
        QFETCH(int, size);
        const QString path = QStringLiteral(ZPV_ICON_DIR "/%1x%1/zpv4120.png").arg(size);
        QVERIFY2(QFile::exists(path), qPrintable(path));
        const QImage png = QImage(path).convertToFormat(QImage::Format_ARGB32);
        checkPicture(png, size, size >= 32);
        // The theme's 32 x 32 file is exactly what the window shows.
        if (size == 32)
            QCOMPARE(png, windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32));
    }
};

QTEST_MAIN(TestIcon)
#include "test_icon.moc"
