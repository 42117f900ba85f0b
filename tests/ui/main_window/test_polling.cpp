// The polling loop: start, tick and stop, and how polling meets the port,
// the counts and the other commands.
#include "serial/comm_control.h"
#include "support/message_catcher.h"
#include "support/com1_fixture.h"
#include "support/pty_pair.h"
#include "support/waits.h"
#include "frm_main.h"
#include "support/test_ports.h"
#include "support/window_helpers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

class PollingTest : public Com1Fixture {
    Q_OBJECT
private slots:
    void startPeriods_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<int>("interval"); // 0: refused
        QTest::addColumn<QString>("message");
        const QString range = QStringLiteral("你输入的定时时长格式有误，应该为数字，值范围为50-60000!");
        const QString format = QStringLiteral("你输入的定时时长格式有误，应该为数字，值范围为100-60000!");
        QTest::newRow("50") << "50" << 50 << QString();
        QTest::newRow("60000") << "60000" << 60000 << QString();
        QTest::newRow("49") << "49" << 0 << range;
        QTest::newRow("60001") << "60001" << 0 << range;
        QTest::newRow("49.9") << "49.9" << 0 << range;
        QTest::newRow("60000.7") << "60000.7" << 60001 << QString();
        QTest::newRow("50.5") << "50.5" << 50 << QString();
        QTest::newRow("51.5") << "51.5" << 52 << QString();
        QTest::newRow("letters") << "abc" << 0 << format;
        QTest::newRow("empty") << "" << 0 << format;
        QTest::newRow("negative") << "-100" << 0 << range;
    }
    void startPeriods()
    {
        QFETCH(QString, period);
        QFETCH(int, interval);
        QFETCH(QString, message);
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        w.session->setCounts(7, 9);
        w.state.CommReady = false;
        w.txtTimerSet->setText(period);
        w.cmdOneM->click();
        // The counts are reset whether or not the period is accepted.
        QCOMPARE(w.lblCounter->text(), QStringLiteral("1"));
        QCOMPARE(w.lblErrCounter->text(), QStringLiteral("1"));
        QCOMPARE(w.state.RecvCount, 1);
        if (interval) {
            QVERIFY(catcher.messages.isEmpty());
            QVERIFY(w.Timer2->isActive());
            QCOMPARE(w.Timer2->interval(), interval);
            QVERIFY(w.state.CommReady);
        } else {
            QCOMPARE(catcher.texts(), QStringList{message});
            QVERIFY(!w.Timer2->isActive());
            QVERIFY(!w.state.CommReady);
        }
        w.cmdStopOnce->click();
        QVERIFY(!w.Timer2->isActive());
    }

    void refusedPeriodKeepsRunningPoll()
    {
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        w.txtTimerSet->setText(QStringLiteral("5000"));
        w.cmdOneM->click();
        w.txtTimerSet->setText(QStringLiteral("10"));
        w.cmdOneM->click();
        QCOMPARE(catcher.messages.size(), 1);
        QVERIFY(w.Timer2->isActive());
        QCOMPARE(w.Timer2->interval(), 5000);
    }

    void tickChecks()
    {
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        // Exactly 65535 is left alone.
        w.session->setCounts(65535, 1);
        w.Timer2_Timer();
        QCOMPARE(w.lblCounter->text(), QStringLiteral("65536"));
        QCOMPARE(com1->readBytes(8).size(), 8);
        // Above it the request count restarts at 0 and the read raises it to 1.
        w.Timer2_Timer();
        QCOMPARE(w.lblCounter->text(), QStringLiteral("1"));
        QCOMPARE(com1->readBytes(8), hexBytes("01030000000D840F"));
        // A count that is no number becomes "1" before the read.
        w.txtDataLength->setText(QStringLiteral("x"));
        w.Timer2_Timer();
        QCOMPARE(w.txtDataLength->text(), QStringLiteral("1"));
        QCOMPARE(com1->readBytes(8).left(6), hexBytes("010300000001"));
        QCOMPARE(w.MSComm1->RThreshold(), 7);
        QVERIFY(catcher.messages.isEmpty());
        // Without CommReady a tick only makes its checks.
        w.state.CommReady = false;
        w.session->setCounts(70000, w.state.RecvCount);
        w.Timer2_Timer();
        QCOMPARE(w.lblCounter->text(), QStringLiteral("0"));
        QVERIFY(com1->readFor(50).isEmpty());
        verifyNothingCameLate(w, *com1);
    }

    void pollsAtItsPeriodAndStops()
    {
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        w.txtTimerSet->setText(QStringLiteral("50"));
        w.cmdOneM->click();
        // Answer every request like a controller would.
        int answered = 0;
        QElapsedTimer t;
        t.start();
        QByteArray pending;
        qsizetype seen = 0;
        while (answered < 4 && t.elapsed() < kHangMs) {
            pending += com1->readFor(10);
            while (pending.size() >= 8) {
                pending.remove(0, 8);
                seen += 8;
                QVERIFY(com1->write(hexBytes("01031A" "09E61770000107D007D00064000007D007D000C8000000012580")
                                    + hexBytes("0000")));
                ++answered;
            }
        }
        QCOMPARE(answered, 4);
        QTRY_COMPARE_WITH_TIMEOUT(w.txtValue[12]->text(), QStringLiteral("9600"), kHangMs);
        w.cmdStopOnce->click();
        QVERIFY(!w.Timer2->isActive());
        // Stopped: every request counted so far reaches the line, then nothing more.
        const qsizetype outstanding = (w.lblCounter->text().toInt() - 1) * 8 - seen - pending.size();
        QCOMPARE(com1->readBytes(int(outstanding)).size(), outstanding);
        QVERIFY(com1->readFor(150).isEmpty());
        const QString command = w.txtCommand->toPlainText();
        QVERIFY(!command.isEmpty());
        QCOMPARE(w.txtValue[0]->text(), QStringLiteral("25.34")); // stop clears nothing
        QVERIFY(catcher.messages.isEmpty());
        verifyNothingCameLate(w, *com1);
    }

    void closedPortDuringPolling()
    {
        PtyPair com2;
        QVERIFY(com2.ok());
        com2.mapPort(2);
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        w.txtTimerSet->setText(QStringLiteral("50"));
        w.cmdOneM->click();
        w.Command1->click();
        QTRY_COMPARE_WITH_TIMEOUT(catcher.messages.size(), 1, kHangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!w.state.CommReady, kHangMs);
        QSignalSpy ticks(w.Timer2, &QTimer::timeout);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 6, kHangMs); // ticks go on, silently
        QCOMPARE(catcher.messages.size(), 1);
        QVERIFY(w.Timer2->isActive());
        // The open button does not make the ticks send again...
        w.cmdCom->click();
        ticks.clear();
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 4, kHangMs);
        QVERIFY(com1->drain().isEmpty());
        // ...a choice in the port list does.
        w.Combo1->setCurrentIndex(1);
        emit w.Combo1->activated(1);
        QVERIFY(w.state.CommReady);
        QCOMPARE(com2.readBytes(8), hexBytes("01030000000D840F"));
        w.cmdStopOnce->click();
        QCOMPARE(catcher.messages.size(), 1);
    }

    void stopThenStartResumesWithFreshCounts()
    {
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        w.Command1->click();
        w.comDoOnce->click();
        QVERIFY(!w.state.CommReady);
        w.cmdCom->click();
        w.txtTimerSet->setText(QStringLiteral("50"));
        w.cmdOneM->click();
        QVERIFY(w.state.CommReady);
        QCOMPARE(com1->readBytes(8), hexBytes("01030000000D840F"));
        w.cmdStopOnce->click();
    }

    void ticksRunNothingWhileAReadMessageIsOpen()
    {
        // The operator takes 400 ms to close each box; ticks come every 50 ms.
        MessageCatcher catcher(400);
        frmMain w(testPortLookup());
        w.txtTimerSet->setText(QStringLiteral("50"));
        w.cmdOneM->click();
        QSignalSpy ticks(w.Timer2, &QTimer::timeout);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 2, kHangMs); // polling runs quietly
        // A malformed box, then a click on "单次": its box is open while ticks
        // keep coming, and every one of those ticks would fail the same way.
        w.txtStationID->setText(QStringLiteral("abc"));
        w.comDoOnce->click();
        // After the box closes the ticks behave as before: another message.
        QTRY_VERIFY_WITH_TIMEOUT(catcher.messages.size() >= 2, kHangMs);
        w.cmdStopOnce->click();
        QCOMPARE(catcher.maxOpenAtOnce, 1);
        for (const auto &m : catcher.messages)
            QCOMPARE(m.text, QStringLiteral("你输入的设备地址格式有误!"));
        QCOMPARE(w.Timer2->interval(), 50);
    }

    void closedPortMessageDoesNotStackEither()
    {
        MessageCatcher catcher(300);
        frmMain w(testPortLookup());
        w.Command1->click();
        w.txtTimerSet->setText(QStringLiteral("50"));
        w.cmdOneM->click();
        QTRY_COMPARE_WITH_TIMEOUT(catcher.messages.size(), 1, kHangMs);
        // Ticks go on past the closed box.
        QSignalSpy ticks(w.Timer2, &QTimer::timeout);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 6, kHangMs);
        w.cmdStopOnce->click();
        QCOMPARE(catcher.maxOpenAtOnce, 1);
        QCOMPARE(catcher.messages.size(), 1); // then CommReady is false: silent
        QCOMPARE(w.lblCounter->text(), QStringLiteral("2"));
    }

    void answeredWritesHoldBackReads()
    {
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        // Two writes, each answered with one notification.
        for (int i = 0; i < 2; ++i) {
            w.txtValue[3]->setText(QStringLiteral("25.5"));
            w.cmdSet[0]->click();
            const QByteArray frame = com1->readBytes(8);
            QCOMPARE(frame, hexBytes("01060A0309F6FC04"));
            QVERIFY(com1->write(frame));
            QTRY_COMPARE_WITH_TIMEOUT(w.lblErrCounter->text(), QString::number(2 + i), kHangMs);
        }
        w.comDoOnce->click(); // request count 2, receive count 3: not sent
        QCOMPARE(w.lblCounter->text(), QStringLiteral("2"));
        QVERIFY(com1->readFor(50).isEmpty());
        w.comDoOnce->click(); // 3: sent
        QCOMPARE(w.lblCounter->text(), QStringLiteral("3"));
        QCOMPARE(com1->readBytes(8), hexBytes("01030000000D840F"));
        QVERIFY(catcher.messages.isEmpty());
        verifyNothingCameLate(w, *com1);
    }

    void lateWriteAnswerAfterTickIsReadAsReadReply()
    {
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        w.txtValue[3]->setText(QStringLiteral("25.5"));
        w.cmdSet[0]->click();
        QCOMPARE(com1->readBytes(8), hexBytes("01060A0309F6FC04"));
        QCOMPARE(w.state.ReplyKind, 6);
        w.Timer2_Timer(); // a polling tick before the answer arrives
        QCOMPARE(com1->readBytes(8), hexBytes("01030000000D840F"));
        QCOMPARE(w.state.ReplyKind, 1);
        // The echo arrives late, then the read's own reply: one notification
        // once the read's 31 bytes are there, decoded as a read reply from the
        // echo's header (its byte 2, 0x0A, taken as the byte count).
        QVERIFY(com1->write(hexBytes("01060A0309F6FC04")));
        QTest::qWait(50);
        QCOMPARE(w.lblErrCounter->text(), QStringLiteral("1"));
        QVERIFY(com1->write(hexBytes("01031A" "09E61770000107D007D00064000007D007D000C8000000012580" "0000")));
        QTRY_COMPARE_WITH_TIMEOUT(w.lblErrCounter->text(), QStringLiteral("2"), kHangMs);
        const QStringList rows = {"7.77", "-23.07", "1025", "7.94", "25.34", "0"};
        for (int k = 0; k < rows.size(); ++k)
            QCOMPARE(w.txtValue[k]->text(), rows[k]);
        QVERIFY(w.txtState->toPlainText().startsWith(QStringLiteral(" 01 06 0A 03 09 F6 FC 04 01 03 1A")));
        QVERIFY(catcher.messages.isEmpty());
    }
};

QTEST_MAIN(PollingTest)
#include "test_polling.moc"
