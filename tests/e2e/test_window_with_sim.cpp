// The real window with the real serial control against the simulated
// controller: every command of the window, end to end.
#include "serial/comm_control.h"
#include "support/message_catcher.h"
#include "support/sim_on_com1.h"
#include "support/waits.h"
#include "support/window_helpers.h"
#include "frm_main.h"
#include "support/test_ports.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// Drives the main window by clicks and typed values while a simulated controller answers on COM1,
// and judges the result by what the window then shows. Each test builds its own simulator first
// and its own window after it, so nothing carries over between tests or data rows. A click sends a
// request, the reply arrives through the event loop, and the text boxes, counters and lamp are
// polled until they match or kHangMs runs out. Fixed waits serve the opposite purpose: they give
// something unwanted time to show up.
class WindowWithSimTest : public QObject {
    Q_OBJECT
private slots:
    void singleReadFillsTheRows()
    {
        // The simulator must be there before the window, which has its port open as soon as it is
        // constructed. Declared first, it is also destroyed last, so the line outlives the window.
        SimOnCom1 sim;
        QVERIFY(sim.ok());
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        QVERIFY(w.MSComm1->PortOpen());
        w.comDoOnce->click();
        // Compared without waiting: the click itself fills this box, before any reply. 00 0D asks
        // for 13 registers.
        QCOMPARE(w.txtCommand->toPlainText(), QStringLiteral("01 03 00 00 00 0D 84 0F "));
        QTRY_COMPARE_WITH_TIMEOUT(rowTexts(w), kSteadyRows, kHangMs);
        // One exchange brings both counters to 2 and the next to 3, so a counter reads one more
        // than the exchanges made.
        QCOMPARE(w.lblErrCounter->text(), QStringLiteral("2"));
        QCOMPARE(w.lblCounter->text(), QStringLiteral("2"));
        QCOMPARE(w.frontLamp(), w.imgConnected);
        QVERIFY(w.txtState->toPlainText().startsWith(QStringLiteral(" 01 03 1A 09 E6 17 70")));
        // Each byte is shown as a blank and two hex digits. The reply is 3 bytes of header, 1A =
        // 26 bytes of data for 13 registers, and 2 of CRC: 31 bytes, 93 characters.
        QCOMPARE(w.txtState->toPlainText().size(), 31 * 3);
        QVERIFY(catcher.messages.isEmpty());
    }

    void replyInPiecesGivesOneNotification_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("four pieces") << QStringList{"--steady", "--split", "4", "--split-gap", "20"};
        // The reply is 31 bytes long, so 31 pieces put one byte in each.
        QTest::newRow("one byte at a time") << QStringList{"--steady", "--split", "31", "--split-gap", "3"};
    }
    void replyInPiecesGivesOneNotification()
    {
        QFETCH(QStringList, args);
        SimOnCom1 sim(args);
        QVERIFY(sim.ok());
        frmMain w(testPortLookup());
        w.comDoOnce->click();
        QTRY_COMPARE_WITH_TIMEOUT(rowTexts(w), kSteadyRows, kHangMs);
        // The rows are already right here; the pause lets a surplus notification from the split
        // reply arrive and push the counter past 2.
        QTest::qWait(150);
        QCOMPARE(w.lblErrCounter->text(), QStringLiteral("2"));
        // A second read counts one more receive: no notification of the first came late.
        w.comDoOnce->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.txtState->toPlainText().size(), 31 * 3, kHangMs);
        QCOMPARE(w.lblErrCounter->text(), QStringLiteral("3"));
        QCOMPARE(w.lblCounter->text(), QStringLiteral("3"));
    }

    void pollingRefreshesAndStops()
    {
        SimOnCom1 sim({"--steady"});
        QVERIFY(sim.ok());
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        w.txtTimerSet->setText(QStringLiteral("50"));
        w.cmdOneM->click();
        // The counter reads 2 after the first reply, so 6 means five replies have come.
        QTRY_VERIFY_WITH_TIMEOUT(w.lblErrCounter->text().toInt() >= 6, kHangMs);
        w.cmdStopOnce->click();
        // The reply to the last request may still be on its way.
        const int requests = w.lblCounter->text().toInt();
        QTRY_VERIFY_WITH_TIMEOUT(w.lblErrCounter->text().toInt() >= requests, kHangMs);
        const int replies = w.lblErrCounter->text().toInt();
        // Every request answered, within the one in flight when it stopped.
        QVERIFY2(replies == requests || replies == requests + 1,
                 qPrintable(QStringLiteral("%1 requests, %2 receives").arg(requests).arg(replies)));
        QCOMPARE(rowTexts(w), kSteadyRows);
        // Four periods of 50 ms: a timer still running would have raised the request counter by
        // now.
        QTest::qWait(200);
        QCOMPARE(w.lblCounter->text().toInt(), requests);
        QVERIFY(catcher.messages.isEmpty());
        // One read more is the only request after the stop: no tick came late.
        w.comDoOnce->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.txtState->toPlainText().size(), 31 * 3, kHangMs);
        QCOMPARE(w.lblCounter->text().toInt(), requests + 1);
    }

    void writeThenReadBack_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown"); // as the next read shows it
        QTest::newRow("temperature upper limit") << 0 << "31.5" << "31.50";
        QTest::newRow("humidity hysteresis") << 6 << "-2.5" << "-2.51"; // the controller's own format
        QTest::newRow("control mode") << 8 << "2" << "2";
        QTest::newRow("baud rate") << 9 << "19200" << "19200";
    }
    void writeThenReadBack()
    {
        QFETCH(int, index);
        QFETCH(QString, value);
        QFETCH(QString, shown);
        SimOnCom1 sim;
        QVERIFY(sim.ok());
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        // The value boxes run three ahead of the set buttons: button 0 writes what is in box 3,
        // button 9 what is in box 12.
        w.txtValue[index + 3]->setText(value);
        w.cmdSet[index]->click();
        // The echo is answered from station 1 into both address boxes.
        QTRY_COMPARE_WITH_TIMEOUT(w.lblErrCounter->text(), QStringLiteral("2"), kHangMs);
        // Twelve characters are the first four bytes of the echo: station, function and register.
        // The register's low byte is index + 3 in hex, so index 8 gives 11 and the text ends in
        // 0B.
        QCOMPARE(w.txtState->toPlainText().left(12), QStringLiteral(" 01 06 0A ") + QStringLiteral("%1").arg(index + 3, 2, 16, QLatin1Char('0')).toUpper());
        QCOMPARE(w.txtSetID[0]->text(), QStringLiteral("1"));
        // Overwrites the typed value so that the text found later must come from the read. Without
        // it the rows whose value and shown text are equal, such as 19200, would pass with no read
        // at all.
        w.txtValue[index + 3]->setText(QStringLiteral("?"));
        w.comDoOnce->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.txtValue[index + 3]->text(), shown, kHangMs);
        QCOMPARE(w.lblErrCounter->text(), QStringLiteral("3"));
        QVERIFY(catcher.messages.isEmpty());
    }

    void addressChangeThenReadsGoToTheNewAddress()
    {
        SimOnCom1 sim;
        QVERIFY(sim.ok());
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        w.txtSetID[1]->setText(QStringLiteral("5"));
        w.cmdChangeID->click();
        QCOMPARE(w.txtCommand->toPlainText(), QStringLiteral("01 06 0B 00 00 05 4B ED "));
        // The read below takes its station from the address box, so the echo has to be in before
        // the next click.
        QTRY_COMPARE_WITH_TIMEOUT(w.txtSetID[0]->text(), QStringLiteral("5"), kHangMs);
        QCOMPARE(w.txtStationID->text(), QStringLiteral("5"));

        w.comDoOnce->click();
        QCOMPARE(w.txtCommand->toPlainText().left(6), QStringLiteral("05 03 "));
        QTRY_COMPARE_WITH_TIMEOUT(rowTexts(w), kSteadyRows, kHangMs);
        QVERIFY(w.txtState->toPlainText().startsWith(QStringLiteral(" 05 03 1A")));

        // The old address gets no answer any more.
        w.txtStationID->setText(QStringLiteral("1"));
        const QString before = w.lblErrCounter->text();
        w.comDoOnce->click();
        QTest::qWait(300);
        QCOMPARE(w.lblErrCounter->text(), before);
        QCOMPARE(w.frontLamp(), w.ImgYellow); // a read in flight, unanswered

        // The address read finds it wherever it is.
        w.txtSetID[0]->setText(QStringLiteral("1"));
        // Both address boxes hold 1 at this point, so a 5 in them can only have come from the
        // reply.
        w.cmdReadAdd->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.txtSetID[0]->text(), QStringLiteral("5"), kHangMs);
        QCOMPARE(w.txtStationID->text(), QStringLiteral("5"));
        QVERIFY(catcher.messages.isEmpty());
        // One receive more, the address read's: the old address never answered late.
        QCOMPARE(w.lblErrCounter->text().toInt(), before.toInt() + 1);
    }

    void addressReadAnswersFromTheOwnAddress()
    {
        SimOnCom1 sim({"--steady", "--address", "7"});
        QVERIFY(sim.ok());
        frmMain w(testPortLookup());
        w.cmdReadAdd->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.txtSetID[0]->text(), QStringLiteral("7"), kHangMs);
        QCOMPARE(w.txtStationID->text(), QStringLiteral("7"));
        // Station 7 answers with 2 data bytes, 00 07: the address is both the sender of the frame
        // and the value it carries.
        QVERIFY(w.txtState->toPlainText().startsWith(QStringLiteral(" 07 03 02 00 07")));
    }
};

// The window is made of widgets, which need the QApplication this macro creates; it also runs the
// private slots, once per row where a _data slot supplies rows.
QTEST_MAIN(WindowWithSimTest)
#include "test_window_with_sim.moc"
