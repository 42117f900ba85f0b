// A refused entry while polling at a short period: after its box is closed
// the operator has a second in which no tick refuses again, so that "停止"
// or a correction can be made; after it the ticks run as before.
#include "support/waits.h"
#include "support/message_catcher.h"
#include "support/com1_fixture.h"
#include "frm_main.h"
#include "support/test_ports.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>


namespace {

const QString kBadStation = QStringLiteral("你输入的设备地址格式有误!");
constexpr int kPauseMs = 1000;

// When each message box was shown and hidden, on one clock.
class BoxTimes : public QObject {
public:
    BoxTimes()
    {
        clock.start();
        qApp->installEventFilter(this);
    }
    ~BoxTimes() override { qApp->removeEventFilter(this); }

    QElapsedTimer clock;
    QList<qint64> shown, hidden;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (qobject_cast<QMessageBox *>(watched)) {
            if (event->type() == QEvent::Show)
                shown << clock.elapsed();
            else if (event->type() == QEvent::Hide)
                hidden << clock.elapsed();
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class RefusalPauseTest : public Com1Fixture {
    Q_OBJECT
private:
    // Polling at 50 ms with a malformed station box; the first refusal comes
    // from a tick, or from a click on "单次" while polling.
    void pollIntoFirstRefusal(frmMain &w, BoxTimes &times, bool byClick)
    {
        w.txtTimerSet->setText(QStringLiteral("50"));
        if (!byClick)
            w.txtStationID->setText(QStringLiteral("abc"));
        w.cmdOneM->click();
        QVERIFY(w.Timer2->isActive());
        if (byClick) {
            QCOMPARE(com1->readBytes(8), hexBytes("01030000000D840F")); // polling runs
            w.txtStationID->setText(QStringLiteral("abc"));
            w.comDoOnce->click();
        }
        QTRY_COMPARE_WITH_TIMEOUT(times.hidden.size(), 1, kHangMs);
    }

private slots:
    void firstRefusal_data()
    {
        QTest::addColumn<bool>("byClick");
        QTest::newRow("opened by a tick") << false;
        QTest::newRow("opened by a click while polling") << true;
    }

    // OK, then "停止" a moment later: no further box, ever.
    void stopWithinTheSecond_data() { firstRefusal_data(); }
    void stopWithinTheSecond()
    {
        QFETCH(bool, byClick);
        MessageCatcher catcher;
        BoxTimes times;
        frmMain w(testPortLookup());
        w.show();
        pollIntoFirstRefusal(w, times, byClick);
        QTest::qWait(200); // the operator reaches for the button
        // Ticks came meanwhile (50 ms period) and refused nothing.
        QCOMPARE(times.shown.size(), 1);
        QTest::mouseClick(w.cmdStopOnce, Qt::LeftButton);
        QVERIFY(!w.Timer2->isActive());
        QCOMPARE(times.shown.size(), 1);
        QTest::qWait(kPauseMs + 300);
        QCOMPARE(catcher.texts(), QStringList{kBadStation});
    }

    // OK, then the entry mended a moment later: the next tick after the
    // second reads it, with no box in between.
    void correctionWithinTheSecond_data() { firstRefusal_data(); }
    void correctionWithinTheSecond()
    {
        QFETCH(bool, byClick);
        MessageCatcher catcher;
        BoxTimes times;
        frmMain w(testPortLookup());
        w.show();
        pollIntoFirstRefusal(w, times, byClick);
        com1->drain();
        QTest::qWait(200);
        w.txtStationID->selectAll();
        QTest::keyClicks(w.txtStationID, QStringLiteral("1"));
        QCOMPARE(w.txtStationID->text(), QStringLiteral("1"));

        QCOMPARE(com1->readBytes(8), hexBytes("01030000000D840F"));
        QVERIFY2(times.clock.elapsed() - times.hidden[0] >= kPauseMs,
                 "a tick read within the second after the box");
        QCOMPARE(catcher.texts(), QStringList{kBadStation});
        w.cmdStopOnce->click();
    }

    // Left as it is, the entry is refused again, but only a second after the box closed.
    void stillBadIsRefusedAfterTheSecond_data() { firstRefusal_data(); }
    void stillBadIsRefusedAfterTheSecond()
    {
        QFETCH(bool, byClick);
        MessageCatcher catcher;
        BoxTimes times;
        frmMain w(testPortLookup());
        w.show();
        pollIntoFirstRefusal(w, times, byClick);
        const QString requests = w.lblCounter->text();
        QTRY_COMPARE_WITH_TIMEOUT(times.shown.size(), 2, kHangMs);
        QVERIFY2(times.shown[1] - times.hidden[0] >= kPauseMs,
                 qPrintable(QStringLiteral("refused again %1 ms after the box closed")
                                .arg(times.shown[1] - times.hidden[0])));
        QTRY_COMPARE_WITH_TIMEOUT(times.hidden.size(), 2, kHangMs);
        w.cmdStopOnce->click();
        QCOMPARE(catcher.texts(), (QStringList{kBadStation, kBadStation}));
        QCOMPARE(w.lblCounter->text(), requests); // a refusal counts no request
    }

    // Clicks work as usual within the second: "单次" refuses at once.
    void clickWithinTheSecondWorks()
    {
        MessageCatcher catcher;
        BoxTimes times;
        frmMain w(testPortLookup());
        w.show();
        pollIntoFirstRefusal(w, times, false);
        QCOMPARE(times.shown.size(), 1);
        // The click's own box, shown and closed before click() returns.
        w.comDoOnce->click();
        QVERIFY2(times.shown.size() == 2 && times.hidden.size() == 2, "the click was held back");
        w.cmdStopOnce->click();
        QCOMPARE(catcher.texts(), (QStringList{kBadStation, kBadStation}));
    }

    // A box met while not polling leaves no pause behind: the first tick of
    // polling started right after it reads.
    void noPauseAfterABoxWhileIdle()
    {
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        w.txtStationID->setText(QStringLiteral("abc"));
        w.comDoOnce->click();
        QCOMPARE(catcher.texts(), QStringList{kBadStation});
        w.txtStationID->setText(QStringLiteral("1"));
        w.txtTimerSet->setText(QStringLiteral("60000"));
        w.cmdOneM->click();
        w.Timer2_Timer();
        QCOMPARE(com1->readBytes(8), hexBytes("01030000000D840F"));
        w.cmdStopOnce->click();
    }
};

QTEST_MAIN(RefusalPauseTest)
#include "test_refusal_pause.moc"
