// What the window shows an operator, checked on its rendered pixels: the
// tool's icon, frame captions in the frame line, and port names and rates
// shown whole in their boxes and lists. Run once as is and once at 150 %.
#include "app_setup.h"
#include "frm_main.h"
#include "support/waits.h"
#include "support/test_ports.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QtTest>

namespace {

int grey(const QImage &img, int x, int y) { return qGray(img.pixel(x, y)); }

// Dark enough to be text rather than a frame line or the light grey ground.
constexpr int kInk = 110;
// Darker than the ground (E0E0E0): a drawn line.
constexpr int kLine = 200;

// The ink's bounding box within a rectangle of the image; null when none.
QRect inkIn(const QImage &img, const QRect &area, int threshold = kInk)
{
    QRect ink;
    const QRect r = area.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (grey(img, x, y) < threshold)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// The text drawn in full on the ground colour, as the reference for its width.
QImage unclipped(const QString &text, const QFont &font, double scale)
{
    const QSize size = (QSizeF(QFontMetrics(font).horizontalAdvance(text) + 40, QFontMetrics(font).height() + 10) * scale).toSize();
    QImage img(size, QImage::Format_RGB32);
    img.setDevicePixelRatio(scale);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPointF(20, QFontMetrics(font).ascent() + 5), text);
    return img;
}

void verifyIcon(const QIcon &icon, const char *whose)
{
    QVERIFY2(!icon.isNull(), whose);
    QVERIFY2(icon.availableSizes().contains(QSize(32, 32)), whose);
    const QImage img = icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(img.size(), QSize(32, 32));
    int drawn = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            drawn += qAlpha(img.pixel(x, y)) > 128;
    QVERIFY2(drawn > 100, qPrintable(QStringLiteral("%1: only %2 pixels drawn").arg(whose).arg(drawn)));
}

} // namespace

class WindowLookTest : public QObject {
    Q_OBJECT
private slots:
    // The window opens COM1 as it starts: it must reach nothing.
    void initTestCase() { mapPortNowhere(1); }

    void windowAndApplicationCarryTheIcon()
    {
        frmMain w(testPortLookup());
        // Its own icon, not a fallback to the application's.
        QVERIFY(w.testAttribute(Qt::WA_SetWindowIcon));
        verifyIcon(w.windowIcon(), "window");
        setUpApplication();
        verifyIcon(QApplication::windowIcon(), "application");
        QMessageBox box;
        verifyIcon(box.windowIcon(), "message box");
    }

    void captionsSitInTheFrameLine_data()
    {
        QTest::addColumn<QString>("frame");
        for (const char *name : {"Frame5", "Frame10", "Frame12", "Frame3"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void captionsSitInTheFrameLine()
    {
        QFETCH(QString, frame);
        setUpApplication(); // the tool's own font
        frmMain w(testPortLookup());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *box = w.findChild<QGroupBox *>(frame);
        QVERIFY(box);
        const QImage img = box->grab().toImage();
        const double scale = img.devicePixelRatio();
        const QFontMetrics fm(box->font());
        // The caption's ink, in the band where a caption can be.
        const QRect caption = inkIn(img, QRect(0, 0, qRound((fm.horizontalAdvance(box->title()) + 20) * scale),
                                               qRound((fm.height() + 4) * scale)));
        QVERIFY2(!caption.isNull(), "no caption drawn");
        // The top line, right of the caption: the first drawn row from the top.
        const int x = img.width() - qRound(12 * scale);
        int lineY = -1;
        for (int y = 0; y < img.height() && lineY < 0; ++y)
            if (grey(img, x, y) < kLine)
                lineY = y;
        QVERIFY2(lineY >= 0, "no frame line");
        QVERIFY2(lineY > caption.top() && lineY < caption.bottom(),
                 qPrintable(QStringLiteral("line at y %1, caption from %2 to %3")
                                .arg(lineY).arg(caption.top()).arg(caption.bottom())));
        // The line runs up to the caption with a gap before it, and on after it.
        QVERIFY(grey(img, qRound(2 * scale), lineY) < kLine);
        // (two pixels out, clear of the first glyph's softened edge)
        const int gap = caption.left() - qRound(2 * scale);
        QVERIFY2(grey(img, gap, lineY) >= kLine,
                 qPrintable(QStringLiteral("no gap before the caption at x %1, y %2").arg(gap).arg(lineY)));
        int resumes = caption.right() + 1;
        while (resumes < img.width() && grey(img, resumes, lineY) >= kLine)
            ++resumes;
        QVERIFY2(resumes - caption.right() <= 8 * scale,
                 qPrintable(QStringLiteral("the line resumes %1 px after the caption").arg(resumes - caption.right())));
        // No control of the frame covers its caption.
        const QRect captionArea(QRectF(caption).adjusted(0, 0, 1, 1).toRect().topLeft() / scale,
                                QRectF(caption).adjusted(0, 0, 1, 1).bottomRight().toPoint() / scale);
        for (QWidget *child : box->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (child->isVisible())
                QVERIFY2(!child->geometry().intersects(captionArea), qPrintable(child->objectName()));
    }

    void entriesShowWhole_data()
    {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<QString>("family"); // empty: the tool's own font
        for (const char *c : {"Combo1", "Combo2", "Combo3"}) {
            QTest::addRow("%s, the tool's font", c) << c << QString();
            // Arial's metrics (Liberation Sans), and a wide face.
            for (const char *f : {"Liberation Sans", "DejaVu Sans"})
                QTest::addRow("%s, %s", c, f) << c << f;
        }
    }
    void entriesShowWhole()
    {
        QFETCH(QString, combo);
        QFETCH(QString, family);
        setUpApplication();
        QFont font = QApplication::font();
        if (!family.isEmpty()) {
            if (!QFontDatabase::hasFamily(family))
                QSKIP("font not installed");
            font.setFamilies({family});
            QApplication::setFont(font);
        }
        frmMain w(testPortLookup());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *box = w.findChild<QComboBox *>(combo);
        QVERIFY(box);
        QLineEdit *edit = box->lineEdit();
        const QRect before = box->geometry();

        for (int i = 0; i < box->count(); ++i) {
            const QString entry = box->itemText(i);
            box->setCurrentIndex(i);
            QCOMPARE(edit->text(), entry);
            // Painted whole: the ink keeps clear of the field's edges, where a
            // text scrolled to show its end would be cut, and is as wide as
            // the text's own ink.
            const QImage img = edit->grab().toImage();
            const QRect ink = inkIn(img, img.rect());
            const int whole = inkIn(unclipped(entry, edit->font(), img.devicePixelRatio()), QRect(0, 0, 1 << 12, 1 << 12)).width();
            QVERIFY2(ink.left() >= 1 && ink.right() < img.width() - 1 && ink.width() >= whole - 1,
                     qPrintable(QStringLiteral("%1: ink from %2 to %3 in a field %4 wide, %5 wide in full")
                                    .arg(entry).arg(ink.left()).arg(ink.right()).arg(img.width()).arg(whole)));
        }
        // The list: every entry within the visible part of the view, unelided.
        box->showPopup();
        QAbstractItemView *view = box->view();
        QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), kHangMs);
        for (int i = 0; i < box->count(); ++i) {
            const QModelIndex index = view->model()->index(i, 0);
            const QRect item = view->visualRect(index);
            const int needed = view->sizeHintForIndex(index).width();
            QVERIFY2(item.left() >= 0 && item.left() + needed <= view->viewport()->width(),
                     qPrintable(QStringLiteral("%1 needs %2 px from %3 of %4")
                                    .arg(box->itemText(i)).arg(needed).arg(item.left())
                                    .arg(view->viewport()->width())));
        }
        box->hidePopup();
        QCOMPARE(box->geometry(), before); // the box keeps its place and size
    }
};

QTEST_MAIN(WindowLookTest)
#include "test_window_look.moc"
