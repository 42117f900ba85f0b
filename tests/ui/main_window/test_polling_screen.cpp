// What the window shows at each step of a poll is what the plain rendering
// of the same state shows: the opaque counters and lamps and the traffic
// boxes edited in place change no pixel. Each row drives a fresh window to a
// step, waits until the pixels on the screen are those of a full repaint
// (the step's partial repaints left nothing stale), then puts plain
// see-through labels in place of the opaque ones, shows the box texts with
// setPlainText, and compares a full repaint of that with the screen.
// A reply that brings a row's text again leaves the row as setText does
// wherever that can be seen or used.
#include "support/com1_fixture.h"
#include "support/waits.h"
#include "support/window_helpers.h"
#include "frm_main.h"
#include "support/test_ports.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QtTest>

#include <functional>
#include <vector>

namespace {

const QByteArray kSteadyReply = hexBytes("01031A09E6177000000BB807D0006400001B58138800C8000000012580279A");

QImage onScreen(frmMain &w)
{
    return w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage fullRepaint(frmMain &w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// A plain see-through label in the place and stacking of `original`, which
// it hides: the rendering the opaque one must look like.
QLabel *plainStandIn(QLabel *original)
{
    auto *plain = new QLabel(original->parentWidget());
    plain->setGeometry(original->geometry());
    plain->setAttribute(Qt::WA_TranslucentBackground);
    plain->setAlignment(original->alignment());
    plain->setScaledContents(original->hasScaledContents());
    plain->setFont(original->font());
    if (original->pixmap().isNull())
        plain->setText(original->text());
    else
        plain->setPixmap(original->pixmap());
    plain->stackUnder(original);
    plain->show();
    original->hide();
    return plain;
}

// The window drawn with plain see-through labels in place of the opaque
// counters and lamps (left in place afterwards).
std::vector<QLabel *> lampsOf(frmMain &w)
{
    std::vector<QLabel *> lamps;
    for (QObject *o : w.Picture2->children()) // lowest first
        if (auto *lamp = qobject_cast<QLabel *>(o))
            lamps.push_back(lamp);
    return lamps;
}

QImage plainRendering(frmMain &w)
{
    const std::vector<QLabel *> lamps = lampsOf(w);
    for (QLabel *opaque : {w.lblErrCounter, w.lblCounter})
        plainStandIn(opaque);
    for (QLabel *lamp : lamps)
        plainStandIn(lamp)->raise();
    return fullRepaint(w);
}

QString describeDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return QStringLiteral("sizes differ");
    QRect where;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ++n;
                where |= QRect(x, y, 1, 1);
            }
    const QString dir = QDir::tempPath();
    a.save(dir + QStringLiteral("/zpv_screen.png"));
    b.save(dir + QStringLiteral("/zpv_plain.png"));
    return QStringLiteral("%1 pixels differ within (%2,%3 %4x%5); images in %6")
        .arg(n).arg(where.x()).arg(where.y()).arg(where.width()).arg(where.height()).arg(dir);
}

} // namespace

using Step = std::function<void(frmMain &, PtyPair &)>;
Q_DECLARE_METATYPE(Step)

class PollingScreenTest : public Com1Fixture {
    Q_OBJECT
private slots:
    void stepLooksLikePlainRendering_data()
    {
        QTest::addColumn<Step>("step");
        const auto request = [](frmMain &w, PtyPair &line) {
            w.comDoOnce_Click();
            QCOMPARE(line.readBytes(8).size(), 8);
            QCOMPARE(w.frontLamp(), w.ImgYellow);
        };
        const auto reply = [](frmMain &w, PtyPair &line, const QByteArray &bytes) {
            const QString before = w.lblErrCounter->text();
            QVERIFY(line.write(bytes));
            QTRY_VERIFY_WITH_TIMEOUT(w.lblErrCounter->text() != before && w.frontLamp() == w.imgConnected, kHangMs);
        };
        const auto steady = [=](frmMain &w, PtyPair &line) {
            request(w, line);
            reply(w, line, kSteadyReply);
            QCOMPARE(rowTexts(w), kSteadyRows);
        };
        // More than the box holds: its scroll bar shows.
        QByteArray noise;
        for (int i = 0; i < 600; ++i)
            noise += char((i * 37 + 11) & 0xFF);
        const auto longBlock = [=](frmMain &w, PtyPair &line) {
            request(w, line);
            reply(w, line, noise);
            QTRY_VERIFY_WITH_TIMEOUT(w.txtState->toPlainText().size() >= 3 * 31, kHangMs);
        };

        QTest::newRow("start-up") << Step([](frmMain &, PtyPair &) {});
        QTest::newRow("request sent") << Step(request);
        QTest::newRow("reply shown") << Step(steady);
        QTest::newRow("request after a reply") << Step([=](frmMain &w, PtyPair &line) {
            steady(w, line);
            steady(w, line);
            request(w, line);
        });
        QTest::newRow("long block shown") << Step(longBlock);
        QTest::newRow("request after a long block") << Step([=](frmMain &w, PtyPair &line) {
            longBlock(w, line);
            request(w, line);
        });
        QTest::newRow("port closed: red in front") << Step([=](frmMain &w, PtyPair &line) {
            steady(w, line);
            w.Command1_Click();
            QCOMPARE(w.frontLamp(), w.imgNotConnected);
        });
        QTest::newRow("reopened: green over red") << Step([=](frmMain &w, PtyPair &line) {
            steady(w, line);
            w.Command1_Click();
            w.cmdCom_Click();
            QCOMPARE(w.frontLamp(), w.imgConnected);
        });
    }
    void stepLooksLikePlainRendering()
    {
        QFETCH(Step, step);
        frmMain w(testPortLookup());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        step(w, *com1);
        if (QTest::currentTestFailed())
            return;

        // The partial repaints of the step leave the screen as a full repaint draws it.
        QImage screen;
        QTRY_VERIFY_WITH_TIMEOUT((screen = onScreen(w)) == fullRepaint(w), kHangMs);

        for (QPlainTextEdit *box : {w.txtCommand, w.txtState})
            box->setPlainText(box->toPlainText());
        QCOMPARE(int(lampsOf(w).size()), 3);
        const QImage plain = plainRendering(w);
        QVERIFY2(screen == plain, qPrintable(describeDifference(screen, plain)));
    }

    // Whatever changes the look beneath the opaque counters and lamps shows
    // through them at once, as it would through plain labels.
    void lookChangeShowsThrough_data()
    {
        QTest::addColumn<Step>("change");
        QTest::newRow("window palette") << Step([](frmMain &w, PtyPair &) {
            QPalette pal = w.palette();
            pal.setColor(QPalette::Window, QColor(0x90, 0xC0, 0xF0));
            w.setPalette(pal);
        });
        QTest::newRow("frame filled in another colour") << Step([](frmMain &w, PtyPair &) {
            // Filling alone sends no event to follow: the palette that comes with it does.
            w.Frame5->setAutoFillBackground(true);
            QPalette pal = w.Frame5->palette();
            pal.setColor(QPalette::Window, QColor(0xF0, 0xD0, 0xA0));
            w.Frame5->setPalette(pal);
        });
        QTest::newRow("frame style sheet") << Step([](frmMain &w, PtyPair &) {
            w.Frame5->setStyleSheet(QStringLiteral("QGroupBox { background-color: #c8f0c8; }"));
        });
        QTest::newRow("frame font") << Step([](frmMain &w, PtyPair &) {
            QFont font = w.Frame5->font();
            font.setPointSize(font.pointSize() + 5);
            w.Frame5->setFont(font);
        });
        QTest::newRow("application font") << Step([](frmMain &, PtyPair &) {
            QFont font = QApplication::font();
            font.setPointSize(font.pointSize() + 4);
            QApplication::setFont(font);
        });
        QTest::newRow("frame disabled: grey lamps") << Step([](frmMain &w, PtyPair &) { w.Frame5->setEnabled(false); });
        QTest::newRow("lamps moved over the frame's edge") << Step([](frmMain &w, PtyPair &) {
            w.Picture2->move(w.Picture2->pos() + QPoint(-66, 0)); // the front lamp over the frame's edge
        });
    }
    void lookChangeShowsThrough()
    {
        QFETCH(Step, change);
        const QFont appFont = QApplication::font();
        frmMain w(testPortLookup());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QImage before = fullRepaint(w);
        change(w, *com1);
        QApplication::processEvents();
        const QImage after = fullRepaint(w);
        const QImage plain = plainRendering(w);
        QApplication::setFont(appFont);
        // The change shows where the opaque ones are, or the row proves nothing.
        bool changed = false;
        for (QWidget *c : std::initializer_list<QWidget *>{w.lblErrCounter, w.lblCounter, w.Picture2}) {
            const QRect r(c->mapTo(&w, QPoint(0, 0)), c->size());
            changed = changed || before.copy(r) != plain.copy(r);
        }
        QVERIFY(changed);
        QVERIFY2(after == plain, qPrintable(describeDifference(after, plain)));
    }

    void sameRowTextActsAsSetText_data()
    {
        QTest::addColumn<QString>("touch");
        QTest::newRow("focused, caret at the start") << "focus";
        QTest::newRow("typed the same text, then left") << "type";
    }
    void sameRowTextActsAsSetText()
    {
        QFETCH(QString, touch);
        frmMain w(testPortLookup());
        w.show();
        // A bare X server has no window manager to hand the focus over.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QLineEdit *row = w.txtValue[0];
        row->setText(QStringLiteral("25.34")); // what the reply brings
        row->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(row->hasFocus(), kHangMs);
        if (touch == QLatin1String("focus")) {
            row->setCursorPosition(0);
        } else {
            row->selectAll();
            QTest::keyClicks(row, QStringLiteral("25.34"));
            QVERIFY(row->isUndoAvailable());
            w.txtValue[1]->setFocus();
            QTRY_VERIFY_WITH_TIMEOUT(!row->hasFocus(), kHangMs);
        }
        w.comDoOnce_Click();
        QCOMPARE(com1->readBytes(8).size(), 8);
        QVERIFY(com1->write(kSteadyReply));
        QTRY_VERIFY_WITH_TIMEOUT(w.frontLamp() == w.imgConnected, kHangMs);
        QCOMPARE(row->text(), QStringLiteral("25.34"));
        // The caret is seen only in the box with the focus.
        if (row->hasFocus())
            QCOMPARE(row->cursorPosition(), 5);
        QVERIFY(!row->isUndoAvailable());
    }
};

QTEST_MAIN(PollingScreenTest)
#include "test_polling_screen.moc"
