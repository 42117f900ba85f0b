// What a bench throws at the window: a vanishing device, floods, broken and
// stray replies, a port held by another program, malformed boxes while
// polling. Real window, real serial control, pseudo-terminals.
#include "serial/comm_control.h"
#include "serial/port_map.h"
#include "support/message_catcher.h"
#include "support/pty_pair.h"
#include "support/sim_on_com1.h"
#include "support/waits.h"
#include "support/window_helpers.h"
#include "frm_main.h"
#include "support/test_ports.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {
const QString kClosedPort = QStringLiteral("打开串口出错，请确定串口是否已被占用");

void resetRows(frmMain &w)
{
    for (QLineEdit *v : w.txtValue)
        v->setText(QStringLiteral("-"));
}
} // namespace

class LineFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void deviceVanishesDuringPolling()
    {
        SimOnCom1 sim;
        QVERIFY(sim.ok());
        MessageCatcher catcher(100);
        frmMain w(testPortLookup());
        w.txtTimerSet->setText(QStringLiteral("50"));
        w.cmdOneM->click();
        QTRY_VERIFY_WITH_TIMEOUT(w.lblErrCounter->text().toInt() >= 3, kHangMs);

        sim.stop(); // the other end of the line is gone
        QTRY_VERIFY_WITH_TIMEOUT(!w.MSComm1->PortOpen(), kHangMs);
        QTRY_COMPARE_WITH_TIMEOUT(catcher.messages.size(), 1, kHangMs);
        QCOMPARE(catcher.messages[0].text, kClosedPort);
        QTRY_VERIFY_WITH_TIMEOUT(!w.state.CommReady, kHangMs);
        QCOMPARE(w.frontLamp(), w.imgNotConnected);
        // Polling goes on, silently: ticks keep coming and send nothing.
        const QString requests = w.lblCounter->text();
        QSignalSpy ticks(w.Timer2, &QTimer::timeout);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 8, kHangMs);
        QVERIFY(w.Timer2->isActive());
        QCOMPARE(catcher.messages.size(), 1);
        QCOMPARE(w.lblCounter->text(), requests);

        // The device returns (a new line); choosing the port resumes polling.
        sim.restart();
        QVERIFY(sim.ok());
        resetRows(w);
        choosePort(w, 0);
        QVERIFY(w.MSComm1->PortOpen());
        QVERIFY(w.state.CommReady);
        QTRY_COMPARE_WITH_TIMEOUT(rowTexts(w), kSteadyRows, kHangMs);
        w.cmdStopOnce->click();
        QCOMPARE(catcher.messages.size(), 1);
    }

    void noiseFloodWhilePolling()
    {
        SimOnCom1 sim(QStringList{"--steady", "--noise", "65536"});
        QVERIFY(sim.ok());
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        w.txtTimerSet->setText(QStringLiteral("50"));
        w.cmdOneM->click();
        // Watched for at least 1.5 s, and until blocks of it have been shown.
        int largest = 0;
        QElapsedTimer t;
        t.start();
        while ((t.elapsed() < 1500 || largest == 0 || w.lblErrCounter->text().toInt() <= 1)
               && t.elapsed() < kHangMs) {
            QTest::qWait(20);
            largest = std::max(largest, int(w.txtState->toPlainText().size()));
            QVERIFY(w.MSComm1->InBufferCount() <= CommControl::kReceiveCap);
        }
        // Shown as it comes, in blocks no larger than the control's buffer.
        QVERIFY(largest > 0);
        QVERIFY(largest <= 3 * CommControl::kReceiveCap);
        QVERIFY(w.lblErrCounter->text().toInt() > 1);

        // The noise stops: the first good reply decodes.
        sim.restart();
        QVERIFY(sim.ok());
        choosePort(w, 0);
        resetRows(w);
        // The flood's notifications hold back reads until the requests catch
        // up, one per tick: how long that takes depends on the machine.
        QTRY_COMPARE_WITH_TIMEOUT(rowTexts(w), kSteadyRows, kHangMs);
        w.cmdStopOnce->click();
        QVERIFY(catcher.messages.isEmpty());
    }

    void badCrcReplyIsShownAndDecoded()
    {
        SimOnCom1 sim({"--steady", "--bad-crc"});
        QVERIFY(sim.ok());
        frmMain w(testPortLookup());
        w.comDoOnce->click();
        // The window displays what comes; it does not judge the checksum.
        QTRY_COMPARE_WITH_TIMEOUT(rowTexts(w), kSteadyRows, kHangMs);
        QCOMPARE(w.txtState->toPlainText().size(), 31 * 3);
        QCOMPARE(w.frontLamp(), w.imgConnected);
    }

    void strayStationThenGoodReply()
    {
        // Another device on the same line answers first; the test plays both.
        PtyPair line;
        QVERIFY(line.ok());
        line.mapPort(1);
        frmMain w(testPortLookup());
        w.comDoOnce->click();
        QCOMPARE(line.readBytes(8), hexBytes("01030000000D840F"));
        const QByteArray stray = hexBytes("0703040001000200000000000000000000000000000000000000000000000000");
        QVERIFY(line.write(stray.left(31)));
        QTRY_COMPARE_WITH_TIMEOUT(w.lblErrCounter->text(), QStringLiteral("2"), kHangMs);
        QVERIFY(w.txtState->toPlainText().startsWith(QStringLiteral(" 07 03 04 00 01")));
        QCOMPARE(w.txtValue[0]->text(), QStringLiteral("0.01"));
        QCOMPARE(w.txtValue[2]->text(), QStringLiteral("0")); // rows the stray block does not reach stay

        w.comDoOnce->click();
        QCOMPARE(line.readBytes(8), hexBytes("01030000000D840F"));
        QVERIFY(line.write(hexBytes("01031A" "09E617700000" "0BB807D000640000" "1B58138800C80000" "00012580"
                                    "F3CC")));
        QTRY_COMPARE_WITH_TIMEOUT(rowTexts(w), kSteadyRows, kHangMs);
    }

    void portHeldByAnotherProgram()
    {
        SimOnCom1 sim;
        QVERIFY(sim.ok());
        CommControl other;
        other.setDeviceResolver(PortMap::fallbackDevice);
        other.setCommPort(1);
        QVERIFY(other.setPortOpen(true));
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        QVERIFY(!w.MSComm1->PortOpen());
        QVERIFY(catcher.messages.isEmpty());
        w.cmdCom->click();
        QTRY_COMPARE_WITH_TIMEOUT(catcher.messages.size(), 1, kHangMs);
        QCOMPARE(catcher.messages[0].text, QStringLiteral("串口已打开或被占用！"));
        QCOMPARE(catcher.messages[0].title, QStringLiteral("出错提示"));
        QCOMPARE(w.frontLamp(), w.imgNotConnected);
        // Once the other program lets go, the port opens.
        other.setPortOpen(false);
        w.cmdCom->click();
        QVERIFY(w.MSComm1->PortOpen());
        QCOMPARE(w.frontLamp(), w.imgConnected);
    }

    void malformedBoxWhilePollingShowsOneBoxAtATime()
    {
        SimOnCom1 sim;
        QVERIFY(sim.ok());
        MessageCatcher catcher(300); // the operator is slower than the ticks
        frmMain w(testPortLookup());
        w.txtTimerSet->setText(QStringLiteral("50"));
        w.cmdOneM->click();
        QTRY_VERIFY_WITH_TIMEOUT(w.lblErrCounter->text().toInt() >= 2, kHangMs);
        w.txtFunID->setText(QStringLiteral("x"));
        w.comDoOnce->click();
        // Ticks after that box meet the same fault, each box once the last has closed.
        QTRY_VERIFY_WITH_TIMEOUT(catcher.messages.size() >= 3, kHangMs);
        w.cmdStopOnce->click();
        QCOMPARE(catcher.maxOpenAtOnce, 1);
        for (const auto &m : catcher.messages)
            QCOMPARE(m.text, QStringLiteral("你输入的功能码格式有误!"));
    }
};

QTEST_MAIN(LineFaultsTest)
#include "test_line_faults.moc"
