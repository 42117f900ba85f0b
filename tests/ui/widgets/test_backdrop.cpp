// A control filled with its backdrop takes the picture again when what lies
// beneath it can look different, and not when the whole window only moves.
#include "backdrop.h"

#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QtTest>

namespace {

// The picture the control fills itself with; a new one has a new key.
qint64 backdropKey(const QWidget *control)
{
    // Copies of one pixmap share its key, so an equal key means the same picture is still in use.
    // Without a texture the key is that of a null pixmap.
    return control->palette().brush(control->backgroundRole()).texture().cacheKey();
}

} // namespace

class BackdropTest : public QObject {
    Q_OBJECT
private slots:
    void retakenOnlyWhenTheBackdropCanChange_data()
    {
        // Names the branch taken in the test; the last row, "frame disabled", is the final else.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("retaken");
        QTest::newRow("window moved") << QStringLiteral("window moved") << false;
        QTest::newRow("frame moved") << QStringLiteral("frame moved") << true;
        QTest::newRow("frame resized") << QStringLiteral("frame resized") << true;
        QTest::newRow("window palette") << QStringLiteral("window palette") << true;
        QTest::newRow("frame disabled") << QStringLiteral("frame disabled") << true;
    }

    void retakenOnlyWhenTheBackdropCanChange()
    {
        QFETCH(QString, change);
        QFETCH(bool, retaken);
        QWidget window;
        window.resize(300, 200);
        window.move(40, 40);
        auto *frame = new QGroupBox(QStringLiteral("Frame"), &window);
        frame->setGeometry(10, 10, 200, 120);
        auto *label = new QLabel(QStringLiteral("0"), frame);
        label->setGeometry(20, 40, 60, 20);
        fillWithBackdrop(label);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Lets the retakes caused by showing the window finish, so that none of them is counted
        // against the change made below.
        QCoreApplication::processEvents();
        const qint64 before = backdropKey(label);
        // With no picture at all the key would stay the same, and the "window moved" row would
        // pass for nothing.
        QVERIFY(!label->palette().brush(label->backgroundRole()).texture().isNull());

        if (change == QLatin1String("window moved")) {
            window.move(window.pos() + QPoint(70, 30));
            // The window system may carry out the move later, so wait for it: (40, 40) plus (70,
            // 30) is (110, 70).
            QTRY_COMPARE(window.pos(), QPoint(110, 70));
        } else if (change == QLatin1String("frame moved")) {
            // The label keeps its place in the frame but moves in the window, from (30, 50) to
            // (35, 55), and so lies over another part of it.
            frame->move(frame->pos() + QPoint(5, 5));
        } else if (change == QLatin1String("frame resized")) {
            frame->resize(frame->size() + QSize(10, 10));
        } else if (change == QLatin1String("window palette")) {
            QPalette p = window.palette();
            p.setColor(QPalette::Window, Qt::darkCyan);
            window.setPalette(p);
        } else {
            // Disabling the frame disables the label in it too, so backdropKey then reads the
            // palette's disabled group.
            frame->setEnabled(false);
        }
        // A retake may be waiting in the event queue; comparing before it ran would miss it.
        QCoreApplication::processEvents();
        QCOMPARE(backdropKey(label) != before, retaken);
    }
};

QTEST_MAIN(BackdropTest)
#include "test_backdrop.moc"
